// UTF-8 to and from wide text, through utfcpp. The choice between UTF-16
// and UTF-32 is made at compile time by the size of wchar_t.
#include "Text.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace host::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4, "wchar_t holds UTF-16 or UTF-32");

bool IsLeadSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The unit size is a template parameter so that if constexpr drops the branch for the other width
// without instantiating it.
template <size_t UnitSize>
std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  if constexpr (UnitSize == 2) {
    // utfcpp refuses an unpaired surrogate; it stands for U+FFFD instead.
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<std::uint32_t>(text[i]);
      if (IsLeadSurrogate(c) && i + 1 < text.size() &&
          IsTrailSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
        // A proper pair is copied whole, and the increment skips its second half: D83D DE00 passes
        // through as U+1F600, while D83D alone becomes U+FFFD.
        units += static_cast<char16_t>(c);
        units += static_cast<char16_t>(text[++i]);
      } else {
        bool lone = IsLeadSurrogate(c) || IsTrailSurrogate(c);
        units += static_cast<char16_t>(lone ? kReplacement : c);
      }
    }
    utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  } else {
    for (wchar_t unit : text) {
      auto c = static_cast<std::uint32_t>(unit);
      // Surrogates are not characters in UTF-32, and utf8::append throws on an invalid code point,
      // so these are replaced first. A negative wchar_t becomes a huge unsigned value and fails
      // the range test.
      bool valid = c <= 0x10FFFF && !IsLeadSurrogate(c) && !IsTrailSurrogate(c);
      utf8::append(valid ? c : static_cast<std::uint32_t>(kReplacement), std::back_inserter(out));
    }
  }
  return out;
}

template <size_t UnitSize>
std::wstring Utf8ToWide(const std::string& text) {
  std::string valid;
  // The conversions below throw on malformed UTF-8, so bad sequences are replaced with U+FFFD
  // beforehand.
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid),
                        static_cast<std::uint32_t>(kReplacement));
  std::wstring out;
  out.reserve(valid.size());
  if constexpr (UnitSize == 2) {
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  } else {
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
  }
  return out;
}

}  // namespace

// Malformed input is replaced rather than reported, so such text does not survive a round trip
// unchanged.
std::string ToUtf8(const std::wstring& text) { return WideToUtf8<sizeof(wchar_t)>(text); }

std::wstring FromUtf8(const std::string& text) { return Utf8ToWide<sizeof(wchar_t)>(text); }

}  // namespace host::detail
