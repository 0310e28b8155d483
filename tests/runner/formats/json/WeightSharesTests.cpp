// Weight rows as float32 shares: the percentages a rig file's float32
// weights give (each over the point's total, times 100, in double) are
// found back as shares, written short and read back bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "runner/formats/json/Float32Json.h"
#include "runner/formats/json/WeightRowJson.h"
#include "runner/formats/json/WeightShares.h"

namespace orvane::runner {
namespace {

// The percentages of a point skinned with the float32 weights given by
// deformer: each weight over their total, times 100, in double.
std::vector<double> Percentages(const std::vector<float>& weights) {
  double total = 0.0;
  for (float w : weights) total += w;
  std::vector<double> out;
  for (float w : weights) out.push_back(w / total * 100.0);
  return out;
}

// The row written as shares and read back as a reader of the scene format
// reads it.
std::vector<double> ThroughText(const std::vector<double>& row, std::string& text) {
  std::vector<double> shares(row.size()), check(row.size());
  EXPECT_TRUE(FindShares(row.data(), row.size(), shares.data(), check.data()));
  text.clear();
  AppendWeightRow(shares.data(), row.size(), text, true);
  std::vector<double> read;
  ReadWeightRow(Json::parse(text), row.size(), "f.json", "weight row 0", read);
  for (double& s : read) s = AsFloat32(s);
  std::vector<double> back(row.size());
  PercentagesOfShares(read.data(), read.size(), back.data());
  return back;
}

TEST(WeightShares, PercentagesOfFloat32WeightsReadBackBitForBitFromShortShares) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> share(0.001f, 1.0f);
  // Totals near 1 as exporters write them, and a power of 2 from it.
  for (float scale : {1.0f, 0.5f, 4.0f}) {
    for (int n = 0; n < 400; ++n) {
      const size_t count = 41, influences = 1 + static_cast<size_t>(n % 8);
      std::vector<float> weights(count, 0.0f);
      float sum = 0.0f;
      for (size_t i = 0; i < influences; ++i) {
        const size_t d = (static_cast<size_t>(n) * 5 + i * 3) % count;
        weights[d] = share(random);
        sum += weights[d];
      }
      for (float& w : weights) w = w / sum * scale;
      const std::vector<double> row = Percentages(weights);
      std::string text;
      const std::vector<double> back = ThroughText(row, text);
      ASSERT_EQ(std::memcmp(back.data(), row.data(), sizeof(double) * count), 0) << text;
      // A share takes at most float32's 9 significant digits.
      EXPECT_LE(text.size(), 2 + influences * (4 + 2 + 15)) << text;
    }
  }
  // Weights of any other total are found as shares or not at all.
  for (int n = 0; n < 400; ++n) {
    std::vector<float> weights = {share(random), share(random), 0.0f, share(random)};
    const std::vector<double> row = Percentages(weights);
    std::vector<double> shares(4), check(4);
    if (!FindShares(row.data(), 4, shares.data(), check.data())) continue;
    std::vector<double> back(4);
    PercentagesOfShares(shares.data(), 4, back.data());
    ASSERT_EQ(std::memcmp(back.data(), row.data(), sizeof(double) * 4), 0);
  }
  std::string text;
  EXPECT_EQ(ThroughText(Percentages({0.1f, 0.7f, 0.0f, 0.2f}), text),
            Percentages({0.1f, 0.7f, 0.0f, 0.2f}));
  EXPECT_EQ(text, "[0.1, 0.7, 0, 0.2]");
  // -0.0 keeps its sign.
  std::vector<double> signedZero = Percentages({0.25f, 0.75f});
  signedZero.push_back(-0.0);
  const std::vector<double> back = ThroughText(signedZero, text);
  EXPECT_EQ(std::memcmp(back.data(), signedZero.data(), sizeof(double) * 3), 0) << text;
}

TEST(WeightShares, OnlyWeightsThatSharesGiveAndThatAreLongAreWrittenAsShares) {
  const std::vector<double> derived = Percentages({0.1f, 0.7f, 0.2f});
  std::vector<double> weights = derived;
  weights.insert(weights.end(), {50, 25, 25});
  EXPECT_TRUE(WriteWeightsAsShares(weights, 3));
  // Percentages as a person types them stay percentages.
  EXPECT_FALSE(WriteWeightsAsShares({100, 0, 0, 50, 25, 25}, 3));
  // A row that no float32 shares give (a point of no weight, a negative
  // weight, weights computed in double) keeps the whole envelope in
  // percentages.
  struct Case {
    const char* what;
    std::vector<double> row;
  };
  const Case cases[] = {
      {"no weight", {0, 0, 0}},
      {"a negative weight", {-10, 60, 50}},
      {"thirds in double", {100.0 / 3, 200.0 / 3, 0}},
  };
  for (const Case& c : cases) {
    std::vector<double> with = derived;
    with.insert(with.end(), c.row.begin(), c.row.end());
    EXPECT_FALSE(WriteWeightsAsShares(with, 3)) << c.what;
  }
}

}  // namespace
}  // namespace orvane::runner
