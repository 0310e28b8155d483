// Bytes as base64 text (RFC 4648's standard alphabet, with padding) and
// back, for bytes carried inside a JSON text.
#pragma once

#include <string>
#include <string_view>

namespace orvane::runner {

// The base64 text of bytes. Linear in their size.
std::string Base64Text(std::string_view bytes);

// Decodes text into bytes (replacing what bytes held); false, with bytes
// unspecified, when text is not padded base64 of the standard alphabet.
// Linear in the text's size.
bool BytesOfBase64(std::string_view text, std::string& bytes);

}  // namespace orvane::runner
