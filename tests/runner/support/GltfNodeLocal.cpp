/*
 * Computes one node's placement relative to its parent, from either form glTF allows.
 */
#include "tests/runner/support/GltfNodeLocal.h"

namespace orvane::runner {

Eigen::Affine3d GltfNodeLocal(const tinygltf::Node& node) {
  Eigen::Affine3d local = Eigen::Affine3d::Identity();
  if (node.matrix.size() == 16) {
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) local.matrix()(r, c) = node.matrix[size_t(c * 4 + r)];
    }
    return local;
  }
  // Each call multiplies on the right, so a point is scaled first, then rotated, then moved.
  if (node.translation.size() == 3) {
    local.translate(Eigen::Vector3d(node.translation[0], node.translation[1], node.translation[2]));
  }
  if (node.rotation.size() == 4) {
    // glTF stores x, y, z, w; Eigen's constructor takes w first.
    local.rotate(
        Eigen::Quaterniond(node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]));
  }
  if (node.scale.size() == 3) {
    local.scale(Eigen::Vector3d(node.scale[0], node.scale[1], node.scale[2]));
  }
  return local;
}

}  // namespace orvane::runner
