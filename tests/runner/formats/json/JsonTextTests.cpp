// JSON text of scene files: numbers keep every bit, syntax errors give
// their line and column, repeated keys are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "runner/common/InputError.h"
#include "runner/formats/json/JsonText.h"

namespace orvane::runner {
namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(JsonNumbers, EveryDoubleReadsBackBitForBit) {
  std::vector<double> values = {0.1,
                                1.0 / 3.0,
                                -0.0,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                100.0 - 37.3,
                                4.35,
                                1e23,
                                9007199254740993.0};
  std::mt19937_64 random(6);
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  Json doc = values;
  Json back = ParseJson(FormatJson(doc), "numbers");
  ASSERT_EQ(back.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(SameBits(back[i].get<double>(), values[i])) << values[i];
  }
}

TEST(JsonText, SyntaxErrorsGiveLineAndColumn) {
  try {
    ParseJson("{\n  \"a\": [1,\n  2,,\n]}", "f.json");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("f.json:3:5: JSON syntax error: ", 0), 0u) << e.what();
  }
}

TEST(JsonText, RepeatedKeysAreRefused) {
  try {
    ParseJson(R"({"a": {"b": 1, "c": {"b": 2}, "b": 3}})", "f.json");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "f.json: the key \"b\" appears twice in one object");
  }
  EXPECT_NO_THROW(ParseJson(R"([{"b": 1}, {"b": 2}])", "f.json"));
}

TEST(JsonText, MessagesShowValuesShortAndPrintable) {
  struct Case {
    const char* rule;
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      // Control characters (C0, DEL, C1) are escaped; a newline stays \n.
      {"controls", "a\x1b[2J\n\t\x7f\xc2\x9b", "a\\u001B[2J\\n\\t\\u007F\\u009B"},
      // Bytes that are not UTF-8 are shown by their value.
      {"invalid UTF-8", "a\xff\xc3", "a\\xFF\\xC3"},
      // Valid UTF-8 stays as it is.
      {"UTF-8", "Bras\xc3\xa9", "Bras\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.rule;
  // A long value is cut short; an invalid string does not throw.
  EXPECT_EQ(Shown(Json(std::vector<int>(100, 7))).size(), kShownLength + 3);
  EXPECT_EQ(Shown(Json(std::string("\xff"))), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace orvane::runner
