// A glTF node's own pose as the writer writes it: translation, rotation and
// scale where the pose holds no shear, else its matrix; and the shear
// tolerances that choose between them.
#pragma once

#include <tiny_gltf.h>

#include <Eigen/Geometry>

namespace orvane::runner {

// The shear, relative to the scale, that a pose may hold and still be
// written as translation, rotation and scale; more, and it is written as
// its matrix.
inline constexpr double kGltfPartsShear = 1e-9;

// The shear, relative to the scale, that a composed or animated pose may
// hold as the float32 noise of a file's own pose and still be taken as
// translation, rotation and scale.
inline constexpr double kGltfNoiseShear = 1e-5;

// The shear of pose's linear part (the off-diagonal part of its scaling)
// relative to its scale's norm; the shear itself for a zero scale. NaN for
// a pose that holds NaN. Costs one polar decomposition.
double RelativeShear(const Eigen::Affine3d& pose);

// Sets node's pose to pose, clearing what it held: its matrix (column
// major) where RelativeShear exceeds kGltfPartsShear, else its
// translation, rotation (w >= 0) and scale, each left out where it is the
// identity's. Costs one polar decomposition.
void SetGltfNodePose(tinygltf::Node& node, const Eigen::Affine3d& pose);

}  // namespace orvane::runner
