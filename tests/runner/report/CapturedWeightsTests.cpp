// A captured envelope's weights give back every dense weight, bit for bit,
// while keeping only those that are not +0.0.
#include <gtest/gtest.h>

#include <cstring>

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
  EXPECT_EQ(weights.At(4, 0), 0.0);  // past the points
  EXPECT_EQ(CapturedWeights().Points(), 0u);
}

}  // namespace
}  // namespace orvane::runner
