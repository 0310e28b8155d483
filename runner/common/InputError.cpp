/*
 * Builds the text of input errors and makes untrusted text fit to show. Printable walks its input
 * one code point at a time and copies or escapes each; Fail joins the place and the problem, and
 * CheckIndex throws through it.
 */
#include "runner/common/InputError.h"

#include <utf8.h>

#include <cstdint>
#include <cstdio>

namespace orvane::runner {

namespace {

// The marks and the embeddings, overrides and isolates of the Unicode
// bidirectional algorithm: shown raw, they reorder the text around them.
bool IsDirectionControl(std::uint32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto it = text.begin();
  while (it != text.end()) {
    auto start = it;
    std::uint32_t c = 0;
    try {
      c = utf8::next(it, text.end());
    } catch (const utf8::exception&) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*start));
      out += escaped;
      // Skips just the one bad byte and decodes again from the next, so the loop moves on and
      // valid text after it is kept: the bytes 'a', 0xFF, 'b' give a\xFFb.
      it = start + 1;
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0x7f && c < 0xa0) || IsDirectionControl(c)) {
      // Eight bytes are enough: the highest code point that gets here is U+2069, so the escape is
      // six characters and the terminating null.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(start, it);
    }
  }
  return out;
}

void Fail(const std::string& where, const std::string& what) {
  // Neither part is escaped here, so a name has to go through Printable before it is passed in.
  throw InputError(where + ": " + what);
}

void CheckIndex(unsigned long long index, size_t limit, const std::string& where,
                const std::string& field) {
  // A limit of 0 refuses every index, and an index equal to the limit is refused: 3 of 3 fails, 2
  // of 3 passes.
  if (index >= limit) {
    Fail(where,
         field + " is " + std::to_string(index) + ", but there are only " + std::to_string(limit));
  }
}

}  // namespace orvane::runner
