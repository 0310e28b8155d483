/*
 * Writes a pose into a glTF node as separate parts, or as a matrix when its polar decomposition
 * shows more shear than the parts can hold.
 */
#include "runner/formats/gltf/GltfNodePose.h"

namespace orvane::runner {

double RelativeShear(const Eigen::Affine3d& pose) {
  Eigen::Matrix3d rotation, scaling;
  pose.computeRotationScaling(&rotation, &scaling);
  const double off = (scaling - Eigen::Matrix3d(scaling.diagonal().asDiagonal())).norm();
  return scaling.norm() > 0.0 ? off / scaling.norm() : off;
}

void SetGltfNodePose(tinygltf::Node& node, const Eigen::Affine3d& pose) {
  // glTF lets a node have a matrix or parts, not both, so everything held before is cleared first.
  node.matrix.clear();
  node.translation.clear();
  node.rotation.clear();
  node.scale.clear();
  if (RelativeShear(pose) > kGltfPartsShear) {
    const Eigen::Matrix4d m = pose.matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) node.matrix.push_back(m(r, c));
    }
    return;
  }
  Eigen::Matrix3d rotation, scaling;
  pose.computeRotationScaling(&rotation, &scaling);
  const Eigen::Vector3d t = pose.translation();
  if (!t.isZero(0.0)) node.translation = {t.x(), t.y(), t.z()};
  Eigen::Quaterniond q(rotation);
  q.normalize();
  // q and -q are the same turn; this settles on one of them.
  if (q.w() < 0) q.coeffs() *= -1.0;
  if (!q.isApprox(Eigen::Quaterniond::Identity(), 0.0)) {
    node.rotation = {q.x(), q.y(), q.z(), q.w()};
  }
  const Eigen::Vector3d s = scaling.diagonal();
  if (s != Eigen::Vector3d::Ones()) node.scale = {s.x(), s.y(), s.z()};
}

}  // namespace orvane::runner
