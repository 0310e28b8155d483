// Animation clips of a scene record: per object or chain element, keyed
// translation, rotation and scale, each channel with its own key times,
// values and interpolation. Values are the target's local pose relative
// to its parent in the scene, as glTF animates nodes: a property without a
// channel keeps the target's own pose.
#pragma once

#include <Eigen/Geometry>
#include <string>
#include <vector>

namespace orvane::runner {

// The property a channel keys.
enum class ClipProperty { kTranslation, kRotation, kScale };

// How a channel's values go from one key to the next, as glTF defines
// them: linear (rotations by spherical linear interpolation along the
// shorter arc), step (each key's value holds until the next), or a cubic
// Hermite spline through the keys with an in- and an out-tangent per key.
enum class ClipInterpolation { kLinear, kStep, kCubicSpline };

// One keyed property of one target.
struct ChannelRecord {
  std::string target;  // full name of an object or chain element
  ClipProperty property = ClipProperty::kTranslation;
  ClipInterpolation interpolation = ClipInterpolation::kLinear;
  std::vector<double> times;  // seconds, finite and strictly increasing, at least one
  // Per key, ValueWidth(property) numbers (translation and scale x y z,
  // rotation a unit quaternion x y z w); a cubic spline holds three such
  // groups per key: the in-tangent, the value, the out-tangent.
  std::vector<double> values;
};

// One clip: a name and its channels, each target and property keyed once.
struct ClipRecord {
  std::string name;
  double duration = 0.0;  // seconds: the last key time of any channel, or more when stated
  std::vector<ChannelRecord> channels;
};

// The numbers of one value of property: 3, or 4 for a rotation.
size_t ValueWidth(ClipProperty property);
// The groups of values per key: 1, or 3 for a cubic spline.
size_t GroupsPerKey(ClipInterpolation interpolation);

// Short names as files and reports show them: "translation", "rotation",
// "scale"; "LINEAR", "STEP", "CUBICSPLINE" (glTF's).
const char* PropertyName(ClipProperty property);
const char* InterpolationName(ClipInterpolation interpolation);

// The value of channel at time t, by the glTF formulas: before the first
// key the first value, after the last the last; a rotation comes out
// normalised. out gets ValueWidth numbers. Logarithmic in the keys.
void SampleChannel(const ChannelRecord& channel, double t, double* out);

// What is wrong with channel as a record holds it ("key times 3 and 4 are
// out of order", "a rotation of zero length at key 2", ...), or "" when it
// holds no fault. Linear in its keys.
std::string ChannelFault(const ChannelRecord& channel);

// The most keys a clip may hold, over all its channels: above it a file is
// refused rather than read into memory without end.
inline constexpr size_t kMaxClipKeys = 2000000;

// A pose as translation, rotation and scale: rotation and scale from the
// polar decomposition of its linear part, scale the diagonal of the
// stretch. Exact for poses without shear.
struct PoseParts {
  Eigen::Vector3d translation = Eigen::Vector3d::Zero();
  Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
  Eigen::Vector3d scale = Eigen::Vector3d::Ones();
};
PoseParts SplitPose(const Eigen::Transform<double, 3, Eigen::Affine>& pose);
Eigen::Transform<double, 3, Eigen::Affine> JoinPose(const PoseParts& parts);

}  // namespace orvane::runner
