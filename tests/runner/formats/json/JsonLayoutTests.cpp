// The layout of written JSON: rows of numbers on one line, other values on
// one line when they fit, else one member per line; streamed arrays laid
// out as the same document array; numbers in their shortest exact form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "runner/formats/json/JsonLayout.h"

namespace orvane::runner {
namespace {

std::string LaidOut(const Json& value) {
  std::string out;
  LayOutJson(value, {}, 0, 0, out);
  return out;
}

TEST(JsonLayout, RowsOfNumbersTakeOneLineAndTheRestFollowsTheLine) {
  struct Case {
    const char* rule;
    std::string json, laidOut;
  };
  std::string longRow = "[1.5", longSparse = "{\"0\": 1.5";
  for (int i = 1; i < 40; ++i) {
    longRow += ", 1.5";
    longSparse += ", \"" + std::to_string(i) + "\": 1.5";
  }
  longRow += "]";
  longSparse += "}";
  const std::string longNames =
      R"(["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cccccccccccccc"])";
  const std::vector<Case> cases = {
      {"scalars as they are", R"("a\nb")", R"("a\nb")"},
      {"empty values", R"({"a": [], "b": {}})", R"({"a": [], "b": {}})"},
      {"spaces after commas and colons", R"({"a":[1,2],"b":{"c":true}})",
       R"({"a": [1, 2], "b": {"c": true}})"},
      // A row of numbers stays on one line however long.
      {"a long row of numbers", longRow, longRow},
      {"a long sparse row", longSparse, longSparse},
      // Anything else that does not fit is one member per line.
      {"long names one per line", longNames,
       "[\n  \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n"
       "  \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\",\n  \"cccccccccccccc\"\n]"},
      {"rows of a long matrix one per line", "{\"m\": [" + longRow + ", [1, 2]]}",
       "{\n  \"m\": [\n    " + longRow + ",\n    [1, 2]\n  ]\n}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LaidOut(Json::parse(c.json)), c.laidOut) << c.rule;
  }
}

// What does not fit at the column where it starts goes on lines of its own,
// the key's length counted.
TEST(JsonLayout, TheLineCountsTheIndentAndTheKey) {
  Json row = Json::array();
  for (int i = 0; i < 30; ++i) row.push_back("x");  // 30 * 5 bytes: too long
  Json fits = Json::array({"x", "y"});
  std::string out;
  LayOutJson(Json{{"k", fits}}, {}, 0, 0, out);
  EXPECT_EQ(out, "{\"k\": [\"x\", \"y\"]}");
  out.clear();
  LayOutJson(fits, {}, 0, kLineWidth - 9, out);  // ["x", "y"] is 10 bytes
  EXPECT_EQ(out, "[\n  \"x\",\n  \"y\"\n]");
  out.clear();
  LayOutJson(fits, {}, 0, kLineWidth - 10, out);
  EXPECT_EQ(out, "[\"x\", \"y\"]");
}

TEST(JsonLayout, StreamedArraysLayOutAsTheDocumentArray) {
  for (size_t size : {0, 1, 2, 5, 40}) {
    // Elements of two rows each, the second streamed again inside.
    auto element = [](size_t i, StreamedArrays& nested) {
      nested.push_back({i % 3,
                        [i](size_t k, StreamedArrays&) {
                          return Json::array({static_cast<double>(i) / 3, k});
                        },
                        {}});
      return Json{{"i", i}, {"rows", StreamedPlaceholder(0)}};
    };
    Json document = Json::array();
    for (size_t i = 0; i < size; ++i) {
      Json rows = Json::array();
      for (size_t k = 0; k < i % 3; ++k)
        rows.push_back(Json::array({static_cast<double>(i) / 3, k}));
      document.push_back(Json{{"i", i}, {"rows", rows}});
    }
    std::string streamed;
    LayOutJson(Json{{"list", StreamedPlaceholder(0)}}, {{size, element, {}}}, 0, 0, streamed);
    EXPECT_EQ(streamed, LaidOut(Json{{"list", document}})) << size;
    // Rows of numbers given as their text lay out as the rows would.
    Json rows = Json::array();
    for (size_t i = 0; i < size; ++i) rows.push_back(Json::array({i, 0.5}));
    StreamedArray textRows{
        size, {}, [](size_t i, std::string& out) { out += "[" + std::to_string(i) + ", 0.5]"; }};
    streamed.clear();
    LayOutJson(Json{{"rows", StreamedPlaceholder(0)}}, {textRows}, 0, 0, streamed);
    EXPECT_EQ(streamed, LaidOut(Json{{"rows", rows}})) << size;
  }
}

bool ReadsBack(const std::string& text, double value) {
  const double back = std::strtod(text.c_str(), nullptr);
  return std::memcmp(&back, &value, sizeof value) == 0;
}

// The shortest of printf's %.*g forms (the nearest decimal of each number
// of significant digits, as fixed or exponent) that reads back to value.
std::string ShortestPrintf(double value) {
  char text[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (ReadsBack(text, value)) return text;
  }
  return text;
}

// Exact: every number reads back to the same bits. Shortest: no longer than
// the shortest form printf finds.
TEST(JsonNumbers, NumbersAreWrittenShortestAndExact) {
  const std::vector<std::pair<double, std::string>> fixed = {
      {0.0, "0"},      {-0.0, "-0.0"},     {100.0, "100"}, {0.1, "0.1"},
      {1e21, "1e+21"}, {5e-324, "5e-324"}, {-2.5, "-2.5"}, {1.0 / 3.0, "0.3333333333333333"}};
  for (const auto& [value, text] : fixed) {
    std::string out;
    AppendNumber(value, out);
    EXPECT_EQ(out, text);
    EXPECT_EQ(NumberLength(value), text.size()) << text;
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 3000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    if (i % 2) value = static_cast<double>(static_cast<int>(bits % 20001) - 10000) / 64.0;
    std::string out;
    AppendNumber(value, out);
    ASSERT_TRUE(ReadsBack(out, value)) << out;
    ASSERT_EQ(NumberLength(value), out.size()) << out;
    EXPECT_LE(out.size(), ShortestPrintf(value).size()) << out;
  }
}

}  // namespace
}  // namespace orvane::runner
