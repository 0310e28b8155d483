// Weight rows: dense and sparse rows read to the same weights, the writer
// takes the shorter form and keeps every bit, bad sparse rows are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/json/JsonLayout.h"
#include "runner/formats/json/WeightRowJson.h"

namespace orvane::runner {
namespace {

std::vector<double> Read(const std::string& json, size_t count) {
  std::vector<double> out;
  ReadWeightRow(Json::parse(json), count, EnvelopeWhere("f.json", "S", 0, 1), "weight row 4", out);
  return out;
}

std::string Written(const std::vector<double>& row) {
  std::string out;
  AppendWeightRow(row.data(), row.size(), out);
  // The row is laid out as the document of the same row would be.
  std::string laidOut;
  LayOutJson(Json::parse(out), {}, 0, 0, laidOut);
  EXPECT_EQ(laidOut, out);
  return out;
}

TEST(WeightRows, DenseAndSparseRowsReadToTheSameWeights) {
  const std::vector<double> weights = {0, 25, 0, 75};
  EXPECT_EQ(Read("[0, 25, 0, 75]", 4), weights);
  EXPECT_EQ(Read(R"({"1": 25, "3": 75})", 4), weights);
  EXPECT_EQ(Read(R"({"3": 75, "1": 25})", 4), weights);
  EXPECT_EQ(Read(R"({"0": 0, "1": 25, "3": 75})", 4), weights);
  EXPECT_EQ(Read("{}", 4), std::vector<double>(4, 0.0));
}

TEST(WeightRows, TheWriterTakesTheShorterFormAndKeepsEveryBit) {
  std::vector<double> mostlyZero(41, 0.0);
  mostlyZero[3] = 50;
  mostlyZero[40] = 50;
  EXPECT_EQ(Written(mostlyZero), R"({"3": 50, "40": 50})");
  EXPECT_EQ(Written({100, 0}), "[100, 0]");
  EXPECT_EQ(Written({0, 100}), "[0, 100]");  // a tie: dense
  EXPECT_EQ(Written({0, 0, 0, 100}), R"({"3": 100})");
  // -0.0 is no +0.0: it is written, and reads back with its sign.
  std::vector<double> signedZero(10, 0.0);
  signedZero[2] = -0.0;
  signedZero[5] = 1.0 / 3.0;
  const std::string text = Written(signedZero);
  EXPECT_EQ(text, R"({"2": -0.0, "5": 0.3333333333333333})");
  const std::vector<double> back = Read(text, 10);
  ASSERT_EQ(back.size(), 10u);
  EXPECT_EQ(std::memcmp(back.data(), signedZero.data(), sizeof(double) * 10), 0);
}

TEST(WeightRows, BadRowsAreRefusedNamingTheRowAndTheKey) {
  struct Case {
    const char* rule;
    const char* json;
    const char* message;  // after "f.json: Envelope of object \"S\": weight row 4 "
  };
  const Case cases[] = {
      {"an index past the deformers", R"({"3": 50})",
       "lists \"3\", which is no deformer index (0 to 2)"},
      {"a leading zero", R"({"01": 50})", "lists \"01\", which is no deformer index"},
      {"a sign", R"({"-1": 50})", "lists \"-1\", which is no deformer index"},
      {"a space", R"({" 1": 50})", "lists \" 1\", which is no deformer index"},
      {"a name", R"({"B1": 50})", "lists \"B1\", which is no deformer index"},
      {"a huge index", R"({"99999999999999999999999": 50})", "which is no deformer index"},
      {"a weight that is no number", R"({"1": "50"})", "must be a number, not \"50\""},
      {"a weight beyond the range", R"({"1": 1e13})", "beyond the range of scene values"},
      {"a dense row too short", "[50, 50]", "must have 3 values, one per deformer"},
      {"neither form", "50", "must have 3 values, one per deformer, or list its deformers"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.json, 3);
      ADD_FAILURE() << c.rule << ": read";
    } catch (const InputError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("f.json: Envelope of object \"S\": weight row 4 ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.rule << ": " << message;
    }
  }
}

}  // namespace
}  // namespace orvane::runner
