/*
 * Evaluates keyed channels at a time, tests their data, and takes poses apart and puts them
 * together. A channel's values lie in one flat array whose layout follows from ValueWidth and
 * GroupsPerKey; sampling and checking both index it through ValueOf. SampleChannel does no
 * checking of sizes or key order, so a channel should have passed ChannelFault before it is
 * sampled.
 */
#include "runner/record/Clip.h"

#include <algorithm>
#include <cmath>

namespace orvane::runner {

size_t ValueWidth(ClipProperty property) { return property == ClipProperty::kRotation ? 4 : 3; }

size_t GroupsPerKey(ClipInterpolation interpolation) {
  return interpolation == ClipInterpolation::kCubicSpline ? 3 : 1;
}

const char* PropertyName(ClipProperty property) {
  switch (property) {
    case ClipProperty::kTranslation:
      return "translation";
    case ClipProperty::kRotation:
      return "rotation";
    case ClipProperty::kScale:
      break;
  }
  return "scale";
}

const char* InterpolationName(ClipInterpolation interpolation) {
  switch (interpolation) {
    case ClipInterpolation::kLinear:
      return "LINEAR";
    case ClipInterpolation::kStep:
      return "STEP";
    case ClipInterpolation::kCubicSpline:
      break;
  }
  return "CUBICSPLINE";
}

namespace {

// The value group g (0 in-tangent, 1 value, 2 out-tangent of a cubic
// spline; 0 otherwise) of key k.
const double* Group(const ChannelRecord& channel, size_t k, size_t g) {
  const size_t width = ValueWidth(channel.property);
  // Groups of one key lie side by side: the value (g 1) of key 2 in a cubic rotation starts at (2
  // * 3 + 1) * 4 = 28.
  return channel.values.data() + (k * GroupsPerKey(channel.interpolation) + g) * width;
}

const double* ValueOf(const ChannelRecord& channel, size_t k) {
  return Group(channel, k, channel.interpolation == ClipInterpolation::kCubicSpline ? 1 : 0);
}

void Normalise(double* q) {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A zero quaternion stays zero instead of becoming NaN.
  if (n > 0.0) {
    for (int i = 0; i < 4; ++i) q[i] /= n;
  }
}

}  // namespace

void SampleChannel(const ChannelRecord& channel, double t, double* out) {
  const size_t width = ValueWidth(channel.property);
  const std::vector<double>& times = channel.times;
  const bool rotation = channel.property == ClipProperty::kRotation;
  auto copy = [&](const double* v) {
    std::copy(v, v + width, out);
    if (rotation) Normalise(out);
  };
  // Without keys out is left unwritten, so the caller must not read it then.
  if (times.empty()) return;
  // The negated comparison also sends a NaN time to the first key. Past these two returns t lies
  // strictly between the first and last key, so key k + 1 exists below.
  if (!(t > times.front())) return copy(ValueOf(channel, 0));
  if (!(t < times.back())) return copy(ValueOf(channel, times.size() - 1));
  // The key at or before t.
  const size_t k =
      static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
  // Strictly increasing times keep td above zero. With keys at 0, 1 and 3 and t = 1.5, k is 1, td
  // is 2 and s is 0.25.
  const double td = times[k + 1] - times[k];
  const double s = (t - times[k]) / td;
  switch (channel.interpolation) {
    case ClipInterpolation::kStep:
      return copy(ValueOf(channel, k));
    case ClipInterpolation::kLinear: {
      const double* a = ValueOf(channel, k);
      const double* b = ValueOf(channel, k + 1);
      if (!rotation) {
        for (size_t i = 0; i < width; ++i) out[i] = (1.0 - s) * a[i] + s * b[i];
        return;
      }
      // Spherical linear interpolation along the shorter arc.
      double dot = 0.0;
      for (int i = 0; i < 4; ++i) dot += a[i] * b[i];
      // q and -q are the same rotation; negating b when the dot product is negative takes the
      // shorter arc.
      const double sign = dot < 0.0 ? -1.0 : 1.0;
      // Rounding can lift the dot product of unit quaternions just above 1, where acos would give
      // NaN.
      const double angle = std::acos(std::min(1.0, std::fabs(dot)));
      double wa = 1.0 - s, wb = s;
      // For nearly equal rotations the sine goes to zero; the linear weights then stand in and
      // avoid the division.
      if (std::sin(angle) > 1e-12) {
        wa = std::sin(angle * (1.0 - s)) / std::sin(angle);
        wb = std::sin(angle * s) / std::sin(angle);
      }
      for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + sign * wb * b[i];
      Normalise(out);
      return;
    }
    case ClipInterpolation::kCubicSpline: {
      const double* p0 = Group(channel, k, 1);
      const double* b0 = Group(channel, k, 2);
      const double* p1 = Group(channel, k + 1, 1);
      const double* a1 = Group(channel, k + 1, 0);
      const double s2 = s * s, s3 = s2 * s;
      const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2,
                   h11 = s3 - s2;
      for (size_t i = 0; i < width; ++i) {
        // Tangents are per second while s runs from 0 to 1, hence the factor td. At s = 0.5 the
        // weights are 0.5 for both values, 0.125 for the out-tangent and -0.125 for the
        // in-tangent.
        out[i] = h00 * p0[i] + h10 * td * b0[i] + h01 * p1[i] + h11 * td * a1[i];
      }
      if (rotation) Normalise(out);
      return;
    }
  }
}

std::string ChannelFault(const ChannelRecord& channel) {
  const size_t keys = channel.times.size();
  if (keys == 0) return "it has no key";
  const size_t width = ValueWidth(channel.property);
  const size_t groups = GroupsPerKey(channel.interpolation);
  // Tested before anything indexes values: two cubic rotation keys need 2 * 4 * 3 = 24 numbers.
  if (channel.values.size() != keys * width * groups) {
    return std::to_string(keys) + " keys need " + std::to_string(keys * width * groups) +
           " values, not " + std::to_string(channel.values.size());
  }
  for (size_t k = 0; k < keys; ++k) {
    if (!std::isfinite(channel.times[k])) {
      return "key time " + std::to_string(k) + " is not finite";
    }
    // Equal times fail as well, since they would make the interval SampleChannel divides by zero.
    if (k > 0 && !(channel.times[k] > channel.times[k - 1])) {
      return "key times " + std::to_string(k - 1) + " and " + std::to_string(k) +
             " are out of order (each key must come after the one before)";
    }
  }
  for (size_t i = 0; i < channel.values.size(); ++i) {
    if (!std::isfinite(channel.values[i])) {
      // In a cubic translation each key takes 9 numbers, so index 13 belongs to key 1.
      return "a value of key " + std::to_string(i / (width * groups)) + " is not finite";
    }
  }
  if (channel.property == ClipProperty::kRotation) {
    for (size_t k = 0; k < keys; ++k) {
      const double* q = ValueOf(channel, k);
      const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
      // n is the squared length, so the limit is a length of 1e-6. Tangent groups are not tested,
      // as a zero tangent is valid.
      if (!(n > 1e-12)) return "the rotation of key " + std::to_string(k) + " has zero length";
    }
  }
  return "";
}

PoseParts SplitPose(const Eigen::Transform<double, 3, Eigen::Affine>& pose) {
  PoseParts parts;
  Eigen::Matrix3d rotation, scaling;
  pose.computeRotationScaling(&rotation, &scaling);
  parts.translation = pose.translation();
  parts.rotation = Eigen::Quaterniond(rotation).normalized();
  // The stretch's off-diagonal terms are dropped here, which is where shear is lost.
  parts.scale = scaling.diagonal();
  return parts;
}

Eigen::Transform<double, 3, Eigen::Affine> JoinPose(const PoseParts& parts) {
  Eigen::Transform<double, 3, Eigen::Affine> pose =
      Eigen::Transform<double, 3, Eigen::Affine>::Identity();
  // Each call multiplies on the right, giving translation * rotation * scale: a point is scaled
  // first and moved last. Another order would not undo SplitPose.
  pose.translate(parts.translation);
  pose.rotate(parts.rotation.normalized());
  pose.scale(parts.scale);
  return pose;
}

}  // namespace orvane::runner
