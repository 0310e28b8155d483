// A captured envelope's weights give back every dense weight, bit for bit,
// while keeping only those that are not +0.0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "runner/report/CapturedWeights.h"

namespace orvane::runner {
namespace {

TEST(CapturedWeights, EveryDenseWeightReadsBackBitForBit) {
  const size_t count = 5;
  const std::vector<double> dense = {0,    25, 0,  75, 0,  // a point of two influences
                                     -0.0, 0,  0,  0,  100, 0, 0, 0, 0, 0,  // -0.0, and none at all
                                     20,   20, 20, 20, 20};
  const CapturedWeights weights(dense, count);
  ASSERT_EQ(weights.Points(), 4u);
  for (size_t p = 0; p < 4; ++p) {
    for (size_t d = 0; d < count; ++d) {
      const double w = weights.At(p, d);
      EXPECT_EQ(std::memcmp(&w, &dense[p * count + d], sizeof w), 0) << p << ", " << d;
    }
  }
  // A point's kept weights, in deformer order: -0.0 is kept, +0.0 is not.
  std::vector<std::pair<size_t, double>> kept;
  for (size_t p = 0; p < 5; ++p)
    weights.ForEachOf(p, [&](size_t d, double w) { kept.push_back({p * count + d, w}); });
  const std::vector<std::pair<size_t, double>> expected = {
      {1, 25}, {3, 75}, {5, -0.0}, {9, 100}, {15, 20}, {16, 20}, {17, 20}, {18, 20}, {19, 20}};
  EXPECT_EQ(kept, expected);
  EXPECT_TRUE(std::signbit(kept[2].second));
  EXPECT_EQ(weights.At(4, 0), 0.0);  // past the points
  EXPECT_EQ(CapturedWeights().Points(), 0u);
}

}  // namespace
}  // namespace orvane::runner
