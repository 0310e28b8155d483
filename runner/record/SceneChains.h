// Building chains in the stand-in host, from joints or with exact bone
// lengths.
#pragma once

#include <string>
#include <vector>

#include "control/Host.h"

namespace orvane::runner {

// What a chain is built from.
struct ChainShape {
  bool is3D = false;
  Eigen::Vector3d normal = Eigen::Vector3d::UnitZ();
  // Global positions: the root, then the end of each bone.
  std::vector<Eigen::Vector3d> joints;
  // Empty, or one length per bone in the bone's own units.
  std::vector<double> lengths;
  // The root, the bones in order, the effector.
  std::vector<std::string> names;
};

// Builds the chain under parent and returns its root. Without lengths the
// host builds it through the joints (host::AddChain). With lengths every
// bone gets exactly its length: the chain is built straight along X at the
// scene root, where each length comes out bit for bit, then moved under
// parent; its elements' poses are then arbitrary and the caller puts them.
// Names are given after the chain is in its model; a name the host changes
// (taken, or not allowed) is left changed, for the caller to check. Throws
// host::Error when the host refuses a joint, a length or the move.
XSI::CRef BuildChain(const XSI::CRef& parent, const ChainShape& shape);

}  // namespace orvane::runner
