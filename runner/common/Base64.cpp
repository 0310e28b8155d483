/*
 * Packs three bytes into 24 bits and cuts them into four 6-bit indexes of one table; decoding
 * searches the same table and reverses the steps.
 */
#include "runner/common/Base64.h"

#include <cstring>

namespace orvane::runner {

namespace {

// clang-format off
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// clang-format on

}  // namespace

std::string Base64Text(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast keeps a byte of 128 or more from being sign-extended into the higher bits.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    text += kBase64[(v >> 18) & 63];
    text += kBase64[(v >> 12) & 63];
    text += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
  }
  return text;
}

bool BytesOfBase64(std::string_view text, std::string& bytes) {
  if (text.size() % 4) return false;
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // strchr also finds the table's closing zero, so a zero character is ruled out first.
      const char* at = c ? std::strchr(kBase64, c) : nullptr;
      // Padding counts only in the last two places of the last group; a letter after it, as in
      // "QQ=A", fails below.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      if (!at || pad) return false;
      v = (v << 6) | static_cast<unsigned>(at - kBase64);
    }
    // "QQ==" gives v = 0x410000 and pad = 2, so one byte, 65, comes out.
    bytes += static_cast<char>((v >> 16) & 255);
    if (pad < 2) bytes += static_cast<char>((v >> 8) & 255);
    if (pad < 1) bytes += static_cast<char>(v & 255);
  }
  return true;
}

}  // namespace orvane::runner
