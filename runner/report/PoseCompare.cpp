/*
 * Judges and measures the gap between two poses, both by the largest matrix entry difference
 * relative to 1 plus the larger origin distance.
 */
#include "runner/report/PoseCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane::runner {

bool PosesDiffer(const ComparedPose& a, const ComparedPose& b, double tolerance) {
  // The 1 keeps the allowance above zero at the origin; with the farther origin 99 away, size is
  // 100 and a tolerance of 1e-9 allows 1e-7.
  const double size = 1.0 + std::max(a.translation().norm(), b.translation().norm());
  return (a.matrix() - b.matrix()).cwiseAbs().maxCoeff() > tolerance * size;
}

PoseOffset OffsetBetween(const std::string& name, const ComparedPose& now,
                         const ComparedPose& then) {
  PoseOffset offset;
  offset.name = name;
  offset.distance = (now.translation() - then.translation()).norm();
  // rotation() drops scale, so a change of size alone gives 0 degrees yet still shows in relative.
  const Eigen::Matrix3d turn = now.rotation() * then.rotation().transpose();
  offset.degrees = Eigen::AngleAxisd(turn).angle() * 180.0 / M_PI;
  const double size = 1.0 + std::max(now.translation().norm(), then.translation().norm());
  offset.relative = (now.matrix() - then.matrix()).cwiseAbs().maxCoeff() / size;
  return offset;
}

std::string DescribeOffset(const PoseOffset& offset) {
  char text[96];
  std::snprintf(text, sizeof text, " (%.3g away, turned %.3g degrees)", offset.distance,
                offset.degrees);
  return offset.name + text;
}

}  // namespace orvane::runner
