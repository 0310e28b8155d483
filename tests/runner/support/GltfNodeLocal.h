// A glTF node's local transform by the glTF 2.0 definition, for tests that
// judge a written file by the format and not by Orvane's code.
#pragma once

#include <tiny_gltf.h>

#include <Eigen/Geometry>

namespace orvane::runner {

// node's local transform: its matrix (column major) when it has one, else
// translation * rotation * scale, each the identity's where the node
// leaves it out. The rotation is taken as written, not normalised.
Eigen::Affine3d GltfNodeLocal(const tinygltf::Node& node);

}  // namespace orvane::runner
