// The test pose: every bone turns by the same rotation in its own frame, and
// the host's kinematics place everything else.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/report/TestPose.h"

namespace orvane::runner {
namespace {

const double kDegrees = M_PI / 180.0;

host::Pose Turn() {
  host::Pose turn = host::Pose::Identity();
  turn.linear() = (Eigen::AngleAxisd(kTestPoseBendDegrees * kDegrees, Eigen::Vector3d::UnitZ()) *
                   Eigen::AngleAxisd(kTestPoseTwistDegrees * kDegrees, Eigen::Vector3d::UnitY()))
                      .toRotationMatrix();
  return turn;
}

void ExpectNear(const host::Pose& a, const host::Pose& b) {
  EXPECT_LT((a.matrix() - b.matrix()).cwiseAbs().maxCoeff(), 1e-12) << a.matrix() << "\n"
                                                                    << b.matrix();
}

// R -> B1 -> B2, E under R (where the host creates it); N (null) under E.
TEST(TestPose, BonesTurnInTheirOwnFramesAndTheHostHoldsTheEffector) {
  host::ResetScene();
  XSI::CRef root = host::AddChain(host::SceneRoot(), {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                                  {false, Eigen::Vector3d::UnitZ(), {"R", "B1", "B2", "E"}});
  std::vector<XSI::CRef> bones = host::Bones(root);
  XSI::CRef effector = host::Effector(root);
  XSI::CRef null = host::AddNull(effector, "N", host::Global(effector));
  const host::Pose b1 = host::Global(bones[0]), b2Local = host::Local(bones[1]);
  const host::Pose effectorRest = host::Global(effector);

  ApplyTestPose();

  EXPECT_TRUE(host::IsMuted(root));
  ExpectNear(host::Global(bones[0]), b1 * Turn());
  ExpectNear(host::Global(bones[1]), b1 * Turn() * b2Local * Turn());
  // The effector under its root follows the tip only in translation; its
  // child follows the effector.
  EXPECT_LT((host::Global(effector).translation() - host::BoneTip(bones[1])).norm(), 1e-12);
  EXPECT_LT((host::Global(effector).linear() - effectorRest.linear()).cwiseAbs().maxCoeff(), 1e-12);
  ExpectNear(host::Global(null), host::Global(effector));
}

// The same chain with E under B2: the effector turns with the bone.
TEST(TestPose, AnEffectorUnderTheLastBoneTurnsWithIt) {
  host::ResetScene();
  XSI::CRef root = host::AddChain(host::SceneRoot(), {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                                  {false, Eigen::Vector3d::UnitZ(), {"R", "B1", "B2", "E"}});
  XSI::CRef last = host::Bones(root).back();
  XSI::CRef effector = host::Effector(root);
  XSI::CRefArray child;
  child.Add(effector);
  XSI::X3DObject(last).AddChild(child);
  const host::Pose local = host::Local(effector);

  ApplyTestPose();

  ExpectNear(host::Global(effector), host::Global(last) * local);
}

}  // namespace
}  // namespace orvane::runner
