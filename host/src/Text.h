// Conversion between UTF-8 (the control face, the journal, narrow SDK
// strings) and wide text (the scene, wide SDK strings). Wide text is UTF-16
// where wchar_t has 16 bits and UTF-32 where it has 32.
#pragma once

#include <string>

namespace host::detail {

// Unpaired surrogates and values beyond U+10FFFF become U+FFFD.
std::string ToUtf8(const std::wstring& text);
// Each invalid UTF-8 sequence (a stray byte, a truncated or overlong
// sequence, an encoded surrogate, a value beyond U+10FFFF) becomes one
// U+FFFD; valid text round-trips exactly.
std::wstring FromUtf8(const std::string& text);

}  // namespace host::detail
