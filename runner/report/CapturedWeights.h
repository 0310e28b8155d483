// An envelope's weights as the report keeps them: for each point only the
// weights that are not +0.0, by deformer. A point has a few of an
// envelope's many deformers, so a capture holds a fraction of the dense
// weights the host holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::runner {

class CapturedWeights {
 public:
  CapturedWeights() = default;
  // The weights of dense (points x count, point-major), every bit kept
  // (-0.0 included). Linear in dense.
  CapturedWeights(const std::vector<double>& dense, size_t count);

  // The weight of deformer d at point p: +0.0 where none is kept, and for
  // a point past the envelope's. Linear in the weights kept for p.
  double At(size_t p, size_t d) const;

  // Calls visit(d, w) for each weight w kept for point p (none past the
  // envelope's points), in deformer order.
  template <class Visit>
  void ForEachOf(size_t p, Visit visit) const {
    if (p + 1 >= starts_.size()) return;
    for (std::uint64_t i = starts_[p]; i < starts_[p + 1]; ++i) visit(deformers_[i], weights_[i]);
  }

  // The points of the envelope.
  size_t Points() const { return starts_.empty() ? 0 : starts_.size() - 1; }

 private:
  std::vector<std::uint64_t> starts_;  // per point, into deformers_ and weights_; then the end
  std::vector<std::uint32_t> deformers_;
  std::vector<double> weights_;
};

}  // namespace orvane::runner
