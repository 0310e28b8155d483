#include "runner/formats/json/WeightShares.h"

#include <charconv>
#include <cmath>

#include "runner/formats/json/Float32Json.h"

namespace orvane::runner {

namespace {

// How many float32 steps either way of the nearest the largest share is
// looked for: enough for a point whose float32 weights sum to 1 within
// 1e-6, as exporters write them.
constexpr int kShareSteps = 16;

// True when a and b are the same double, the sign of a zero included.
bool Same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// Tries the float32 shares nearest row at perPercent a percent; true when
// their percentages are row's.
bool TryShares(const double* row, size_t count, double perPercent, double* shares, double* check) {
  for (size_t d = 0; d < count; ++d) {
    shares[d] = static_cast<double>(static_cast<float>(row[d] * perPercent));
    if (row[d] != 0.0 && (shares[d] == 0.0 || !IsFloat32(shares[d]))) return false;
  }
  double total = 0.0;
  for (size_t d = 0; d < count; ++d) total += shares[d];
  if (!(total > 0.0)) return false;
  PercentagesOfShares(shares, count, check);
  for (size_t d = 0; d < count; ++d) {
    if (!Same(check[d], row[d])) return false;
  }
  return true;
}

// Whether number needs more than 9 significant digits to read back.
bool Long(double number) {
  char text[32];
  const char* end =
      std::to_chars(text, text + sizeof text, number, std::chars_format::general, 9).ptr;
  double parsed = 0.0;
  std::from_chars(text, end, parsed);
  return parsed != number;
}

}  // namespace

void PercentagesOfShares(const double* shares, size_t count, double* out) {
  double total = 0.0;
  for (size_t d = 0; d < count; ++d) total += shares[d];
  for (size_t d = 0; d < count; ++d) out[d] = shares[d] / total * 100.0;
}

bool FindShares(const double* row, size_t count, double* shares, double* check) {
  size_t largest = count;
  for (size_t d = 0; d < count; ++d) {
    if (!std::isfinite(row[d]) || row[d] < 0.0) return false;
    if (row[d] > 0.0 && (largest == count || row[d] > row[largest])) largest = d;
  }
  if (largest == count) return false;
  // The largest share: the float32 nearest its percentage over 100, or one
  // of the float32 values a few steps either way of it, nearest first (the
  // file's total was near 1; or a power of 2 from it: the shares are then
  // scaled by that power).
  float below = static_cast<float>(row[largest] / 100.0), above = below;
  if (TryShares(row, count, static_cast<double>(below) / row[largest], shares, check)) return true;
  for (int step = 0; step < kShareSteps; ++step) {
    below = std::nextafter(below, 0.0f);
    above = std::nextafter(above, INFINITY);
    for (float candidate : {below, above}) {
      if (candidate > 0.0f &&
          TryShares(row, count, static_cast<double>(candidate) / row[largest], shares, check))
        return true;
    }
  }
  return false;
}

bool WriteWeightsAsShares(const std::vector<double>& weights, size_t count) {
  if (count == 0 || weights.empty()) return false;
  std::vector<double> shares(count), check(count);
  bool anyLong = false;
  for (size_t start = 0; start < weights.size(); start += count) {
    if (!FindShares(weights.data() + start, count, shares.data(), check.data())) return false;
    for (size_t d = 0; d < count && !anyLong; ++d) anyLong = Long(weights[start + d]);
  }
  return anyLong;
}

}  // namespace orvane::runner
