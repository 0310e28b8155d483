/*
 * Bends the chains of the host's current scene in place and does not restore them, so a caller
 * that needs the earlier pose must bring it back itself.
 */
#include "tools/TestPose.h"

#include <map>

#include "control/Host.h"

namespace orvane::tools {

void ApplyTestPose() {
  const double k = M_PI / 180.0;
  host::Pose turn = host::Pose::Identity();
  turn.linear() = (Eigen::AngleAxisd(kTestPoseBendDegrees * k, Eigen::Vector3d::UnitZ()) *
                   Eigen::AngleAxisd(kTestPoseTwistDegrees * k, Eigen::Vector3d::UnitY()))
                      .toRotationMatrix();
  std::vector<XSI::CRef> all = host::Descendants(host::SceneRoot());
  // Filled by the first loop before any bone turns, because the second loop needs the poses from
  // before the bend.
  std::map<std::string, host::Pose> rest;
  for (const XSI::CRef& ref : all) {
    if (host::IsChainElement(ref)) rest[host::FullName(ref)] = host::Global(ref);
    if (host::TypeOf(ref) == "root") host::SetMuted(ref, true);
  }
  for (const XSI::CRef& ref : all) {
    const std::string type = host::TypeOf(ref);
    if (type == "bone") {
      host::PutGlobal(ref, host::Global(ref) * turn);
    } else if (type == "eff") {
      XSI::CRef last = host::Bones(host::ChainRootOf(ref)).back();
      const host::Pose& lastRest = rest[host::FullName(last)];
      // The last two factors give the effector's place in the last bone's frame before the bend.
      host::PutGlobal(
          ref, host::Global(last) * lastRest.inverse(Eigen::Affine) * rest[host::FullName(ref)]);
    }
  }
}

}  // namespace orvane::tools
