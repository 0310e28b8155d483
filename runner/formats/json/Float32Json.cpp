/*
 * Picks the shorter text for doubles that hold float32 values and rounds numbers back the way a
 * reader of such an array does. Writing and measuring share Float32Form, so a reported length
 * matches the text appended, and both fall back to the double's form together.
 */
#include "runner/formats/json/Float32Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "runner/formats/json/JsonLayout.h"

namespace orvane::runner {

namespace {

// Writes float32's shortest form of number into text; returns its end, or
// null when the form would not read back as number.
char* Float32Form(double number, char* text, char* end) {
  const float value = static_cast<float>(number);
  char* written = std::to_chars(text, end, value).ptr;
  double parsed = 0.0;
  const auto result = std::from_chars(text, written, parsed);
  // The text is parsed as a double and then rounded, as a reader would do it: 0.1f gives "0.1",
  // whose double rounds back to 0.1f.
  if (result.ec != std::errc() || AsFloat32(parsed) != number) return nullptr;
  return written;
}

}  // namespace

bool IsFloat32(double number) {
  return std::isfinite(number) && static_cast<double>(static_cast<float>(number)) == number;
}

double AsFloat32(double number) {
  // The negated test also returns NaN unchanged.
  if (!(std::fabs(number) <= std::numeric_limits<float>::max())) return number;
  return static_cast<double>(static_cast<float>(number));
}

void AppendFloat32(double number, std::string& out) {
  char text[32];
  // Zeros go to AppendNumber because to_chars would write "-0" for negative zero.
  if (number == 0.0 || !IsFloat32(number)) return AppendNumber(number, out);
  char* end = Float32Form(number, text, text + sizeof text);
  if (!end) return AppendNumber(number, out);
  out.append(text, static_cast<size_t>(end - text));
}

size_t Float32Length(double number) {
  char text[32];
  if (number == 0.0 || !IsFloat32(number)) return NumberLength(number);
  const char* end = Float32Form(number, text, text + sizeof text);
  return end ? static_cast<size_t>(end - text) : NumberLength(number);
}

bool WritePointsAsFloat32(const std::vector<Eigen::Vector3d>& points) {
  bool shorter = false;
  for (const Eigen::Vector3d& p : points) {
    for (int i = 0; i < 3; ++i) {
      if (!IsFloat32(p[i])) return false;
      // Lengths are compared only until one is shorter, but the loop goes on since a single
      // coordinate outside float32 rules the form out.
      if (!shorter && p[i] != 0.0) shorter = Float32Length(p[i]) < NumberLength(p[i]);
    }
  }
  return shorter;
}

}  // namespace orvane::runner
