// JSON text of scene files: parsing with positions in messages, and the one
// layout every saved file has.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvane::runner {

// Scene documents keep their keys in file order.
using Json = nlohmann::ordered_json;

// How deeply a document may nest arrays and objects. A scene file needs
// six levels; the limit keeps every recursive walk of a value shallow.
constexpr size_t kMaxJsonDepth = 64;

// Parses text as one JSON document, nested at most kMaxJsonDepth deep, with
// no NUL byte and nothing but white space after it. Throws InputError
// "SOURCE:LINE:COLUMN: JSON syntax error: ..." when it is not, and
// "SOURCE: the key ... appears twice in one object" for a repeated key, and
// "SOURCE:LINE:COLUMN: ..." for a NUL byte, too deep a nesting or a number
// beyond the range of a double. Linear in the text: keys are checked as
// they are read (JsonBuilder), never by searching the document again.
Json ParseJson(const std::string& text, const std::string& source);

class JsonStreamHooks;

// ParseJson, with the arrays that hooks chooses streamed to it element by
// element (JsonBuild.h); what the hooks throw passes through. Linear in
// the text; the document held is what the hooks leave of it.
Json ParseJsonStream(const std::string& text, const std::string& source, JsonStreamHooks* hooks);

// The document as text, laid out as every saved file is (LayOutJson: rows
// of numbers on one line, any other value on one line when it fits the
// line, else one member per line), numbers in their shortest form that
// reads back to the same double. Ends with a newline. Linear in the text.
std::string FormatJson(const Json& doc);

// How many bytes of a value messages show at most.
constexpr size_t kShownLength = 60;

// value as messages show it: compact, cut after kShownLength bytes, invalid
// UTF-8 replaced and control characters escaped (Printable).
std::string Shown(const Json& value);

}  // namespace orvane::runner
