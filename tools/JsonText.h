// JSON text of scene files: parsing with positions in messages, and the one
// layout every saved file has.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvane::tools {

// Scene documents keep their keys in file order.
using Json = nlohmann::ordered_json;

// Parses text as one JSON document. Throws InputError
// "SOURCE:LINE:COLUMN: JSON syntax error: ..." when it is not, and
// "SOURCE: the key ... appears twice in one object" for a repeated key.
Json ParseJson(const std::string& text, const std::string& source);

// The document as text: two spaces of indentation per level, and any value
// whose compact form fits the line written on one line. Numbers are written
// by nlohmann-json in their shortest form that reads back to the same
// double. Ends with a newline.
std::string FormatJson(const Json& doc);

}  // namespace orvane::tools
