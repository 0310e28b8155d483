#include "runner/record/SceneChains.h"

namespace orvane::runner {

namespace {

// The chain's root, bones and effector, in that order.
std::vector<XSI::CRef> Elements(const XSI::CRef& root) {
  std::vector<XSI::CRef> out{root};
  for (const XSI::CRef& b : host::Bones(root)) out.push_back(b);
  out.push_back(host::Effector(root));
  return out;
}

void GiveNames(const XSI::CRef& root, const std::vector<std::string>& names) {
  std::vector<XSI::CRef> elements = Elements(root);
  // Twice: a name held by another element's default name is free once that
  // element has taken its own.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < elements.size() && i < names.size(); ++i) {
      if (!names[i].empty() && host::Name(elements[i]) != names[i]) {
        host::Rename(elements[i], names[i]);
      }
    }
  }
}

XSI::CRef BuildWithLengths(const XSI::CRef& parent, const ChainShape& shape) {
  const std::vector<double>& lengths = shape.lengths;
  for (size_t k = 0; k < lengths.size(); ++k) {
    if (!(lengths[k] > 0.0)) {
      throw host::Error("bone " + std::to_string(k + 1) + " has length " +
                        std::to_string(lengths[k]) + ": a bone needs a length above zero");
    }
  }
  // The first bone from the origin along X: under the scene root its length
  // is the distance itself, sqrt(L * L) == L.
  host::ChainOptions options;
  options.is3D = shape.is3D;
  options.normal = Eigen::Vector3d::UnitZ();
  XSI::CRef root = host::AddChain(
      host::SceneRoot(), {Eigen::Vector3d::Zero(), Eigen::Vector3d(lengths[0], 0, 0)}, options);
  XSI::ChainRoot chain(root);
  for (size_t k = 1; k < lengths.size(); ++k) {
    // The last bone is put with its tip at the origin and no rotation, so
    // the next bone runs from exactly zero to exactly (L, 0, 0).
    XSI::CRef last = host::Bones(root).back();
    host::Pose pose = host::Pose::Identity();
    pose.translation() = Eigen::Vector3d(-host::BoneLength(last), 0, 0);
    host::PutGlobal(last, pose);
    XSI::ChainBone bone;
    XSI::CStatus status =
        chain.AddBone(XSI::MATH::CVector3(lengths[k], 0, 0),
                      shape.is3D ? XSI::siChainBone3D : XSI::siChainBone2D, L"", bone);
    if (!status.Succeeded()) throw host::Error("the host refused bone " + std::to_string(k + 1));
  }
  std::vector<XSI::CRef> bones = host::Bones(root);
  for (size_t k = 0; k < bones.size(); ++k) {
    if (host::BoneLength(bones[k]) != lengths[k]) {
      throw host::Error("bone " + std::to_string(k + 1) + " did not get its exact length");
    }
  }
  if (!(parent == host::SceneRoot())) {
    XSI::CRefArray moved;
    moved.Add(root);
    if (!XSI::X3DObject(parent).AddChild(moved).Succeeded()) {
      throw host::Error("the host refused to put the chain under " + host::FullName(parent));
    }
  }
  return root;
}

}  // namespace

XSI::CRef BuildChain(const XSI::CRef& parent, const ChainShape& shape) {
  XSI::CRef root;
  if (shape.lengths.empty()) {
    host::ChainOptions options;
    options.is3D = shape.is3D;
    options.normal = shape.normal;
    root = host::AddChain(parent, shape.joints, options);
  } else {
    root = BuildWithLengths(parent, shape);
  }
  GiveNames(root, shape.names);
  return root;
}

}  // namespace orvane::runner
