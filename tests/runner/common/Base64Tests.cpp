// Base64 as RFC 4648 defines it: its own test vectors, every byte value
// through and back, and texts that are not base64 refused.
#include <gtest/gtest.h>

#include "runner/common/Base64.h"

namespace orvane::runner {
namespace {

// Fixed pairs pin both directions on their own, then byte strings make the round trip from
// Base64Text to BytesOfBase64, whose bool says whether the text was accepted and whose second
// argument receives the bytes.
TEST(Base64, EncodesAndDecodesTheStandardsOwnTestVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(Base64Text(bytes), text);
    // Starts filled, so a decoder that appended instead of replacing would fail, even for the
    // empty text.
    std::string back = "left over";
    EXPECT_TRUE(BytesOfBase64(text, back)) << text;
    EXPECT_EQ(back, bytes);
  }
}

TEST(Base64, EveryByteValueComesBackAsItWas) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  // Lengths 253 to 256 leave 1, 2, 0 and 1 bytes over after groups of three, so each padding
  // occurs.
  for (size_t cut = 253; cut <= 256; ++cut) {
    const std::string part = bytes.substr(0, cut);
    const std::string text = Base64Text(part);
    // For 253 bytes, 255 / 3 * 4 = 340.
    EXPECT_EQ(text.size(), (cut + 2) / 3 * 4);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    std::string back;
    ASSERT_TRUE(BytesOfBase64(text, back));
    EXPECT_EQ(back, part);
  }
}

TEST(Base64, ATextThatIsNotPaddedBase64IsRefused) {
  for (const char* text : {"Zg=", "Zg", "Zg=a", "Z===", "Zg==Zm9v", "Zm9-", "Zm9v\n", "Zm 9"}) {
    std::string bytes;
    EXPECT_FALSE(BytesOfBase64(text, bytes)) << text;
  }
  std::string bytes;
  // The explicit length keeps the NUL inside the text; a plain literal would end at "Zm".
  EXPECT_FALSE(BytesOfBase64(std::string("Zm\0v", 4), bytes));
}

}  // namespace
}  // namespace orvane::runner
