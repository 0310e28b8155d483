#include "runner/report/TestPose.h"

#include "control/Host.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

void ApplyTestPose() {
  const double k = M_PI / 180.0;
  host::Pose turn = host::Pose::Identity();
  turn.linear() = (Eigen::AngleAxisd(kTestPoseBendDegrees * k, Eigen::Vector3d::UnitZ()) *
                   Eigen::AngleAxisd(kTestPoseTwistDegrees * k, Eigen::Vector3d::UnitY()))
                      .toRotationMatrix();
  const std::vector<XSI::CRef> all = host::Descendants(host::SceneRoot());
  for (const XSI::CRef& ref : all) {
    if (host::TypeOf(ref) == kChainRootType) host::SetMuted(ref, true);
  }
  // Parents come first, so each bone's global pose already holds the turns
  // of the bones above it.
  for (const XSI::CRef& ref : all) {
    if (host::TypeOf(ref) == kBoneType) host::PutGlobal(ref, host::Global(ref) * turn);
  }
}

}  // namespace orvane::runner
