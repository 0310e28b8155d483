/*
 * Packs dense weights into rows, with one offset per point into two parallel arrays. With count 2,
 * dense {100, 0, 30, 70} gives starts_ {0, 1, 3}, deformers_ {0, 0, 1} and weights_ {100, 30, 70}.
 */
#include "runner/report/CapturedWeights.h"

#include <cmath>

namespace orvane::runner {

CapturedWeights::CapturedWeights(const std::vector<double>& dense, size_t count) {
  const size_t points = count ? dense.size() / count : 0;
  starts_.reserve(points + 1);
  for (size_t p = 0; p < points; ++p) {
    starts_.push_back(deformers_.size());
    for (size_t d = 0; d < count; ++d) {
      const double w = dense[p * count + d];
      if (w == 0.0 && !std::signbit(w)) continue;
      deformers_.push_back(static_cast<std::uint32_t>(d));
      weights_.push_back(w);
    }
  }
  starts_.push_back(deformers_.size());
  deformers_.shrink_to_fit();
  weights_.shrink_to_fit();
}

double CapturedWeights::At(size_t p, size_t d) const {
  // Adding to p rather than subtracting from size() keeps a default-constructed object, whose
  // starts_ is empty, from wrapping around.
  if (p + 1 >= starts_.size()) return 0.0;
  for (std::uint64_t i = starts_[p]; i < starts_[p + 1]; ++i) {
    if (deformers_[i] == d) return weights_[i];
  }
  return 0.0;
}

}  // namespace orvane::runner
