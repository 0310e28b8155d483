// The one comparison of two poses that the report's checks make, and how
// far one pose stands from another.
#pragma once

#include <Eigen/Geometry>
#include <string>

namespace orvane::runner {

using ComparedPose = Eigen::Transform<double, 3, Eigen::Affine>;

// Poses differ when an entry of their matrices differs by more than this
// fraction of their size (1 + the larger distance from the origin).
inline constexpr double kPoseTolerance = 1e-9;

// True when a and b differ by more than tolerance of their size (a rig
// file's float32 numbers hold poses no closer than its own tolerance).
bool PosesDiffer(const ComparedPose& a, const ComparedPose& b, double tolerance = kPoseTolerance);

// How far an object stands from a recorded pose.
struct PoseOffset {
  std::string name;       // full name
  double distance = 0.0;  // between the origins
  double degrees = 0.0;   // of the rotation between the two
  double relative = 0.0;  // the largest matrix difference over the size PosesDiffer takes
};

// How far name stands at now from then: the distance between their
// origins, the angle of the rotation from then to now, and the difference
// PosesDiffer compares with its tolerance.
PoseOffset OffsetBetween(const std::string& name, const ComparedPose& now,
                         const ComparedPose& then);

// "B1 (2.5 away, turned 30 degrees)".
std::string DescribeOffset(const PoseOffset& offset);

}  // namespace orvane::runner
