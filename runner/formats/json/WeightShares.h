// Weight rows written as float32 shares: the percentages a rig file's
// reader computes from the file's float32 weights (each weight over the
// point's total, times 100) take 17 digits each, the weights themselves
// about 8. A row of shares reads back as its percentages by the same
// computation, so it is written only where that gives back every
// percentage bit for bit.
#pragma once

#include <cstddef>
#include <vector>

namespace orvane::runner {

// The percentages of a row of count shares: each share over the row's
// total (the shares summed in deformer order, in double) times 100, into
// out. The total must be above 0. Linear in count.
void PercentagesOfShares(const double* shares, size_t count, double* out);

// Finds float32 shares (held as doubles, into shares) whose percentages
// (PercentagesOfShares) are exactly the count weights of row; returns
// false when it finds none (a negative weight, a row of zeros, weights
// that no float32 shares give). Tries the share sets whose largest share
// is the float32 nearest its percentage over 100 or one of the 16 float32
// values on either side of it: found for float32 weights that sum to 1
// within about 1e-6, or to a power of 2. check is room for count doubles.
// Linear in count (at most 33 tries).
bool FindShares(const double* row, size_t count, double* shares, double* check);

// True when every row of weights (points x count, point-major) has shares
// (FindShares) and some weight needs more than 9 significant digits as a
// percentage: the envelope is then written as shares; percentages that a
// person would type stay as they are. Linear in the weights.
bool WriteWeightsAsShares(const std::vector<double>& weights, size_t count);

}  // namespace orvane::runner
