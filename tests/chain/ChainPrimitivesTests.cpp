// The chain builders' primitives: where a bone ends (GetBoneEndTransform)
// and a chain's IK mute switch (SetChainIKMute).
#include "Fixtures.h"
#include "chain/ChainPrimitives.h"

namespace orvane_test {
namespace {

using host::MakePose;

class PrimitivesTest : public HostTest {};

Pose EndOf(const CRef& bone) {
  XSI::MATH::CTransformation end;
  orvane::GetBoneEndTransform(XSI::X3DObject(bone), end);
  return host::ToPose(end);
}

CRef MuteSwitch(const CRef& bone) {
  return XSI::X3DObject(bone).GetProperties().GetItem(L"Kinematic Chain");
}

bool SwitchOf(const CRef& bone) {
  return static_cast<bool>(host::Parameter(MuteSwitch(bone), "muteikop"));
}

// A chain under a null posed `parent`, its bones bent and rolled so that no
// bone's end can be guessed from the bone itself.
//
//   Scene_Root
//   '- Holder (parent pose)
//      '- root --- bone --- bone ...   (eff a child of root)
struct EndCase {
  const char* rule;
  int bones;
  Pose parent;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.rule; }

class BoneEndTest : public PrimitivesTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BoneEndTest, EachBoneEndsAtTheNextElementOfItsChain) {
  const EndCase& c = GetParam();
  CRef holder = host::AddNull(host::SceneRoot(), "Holder", c.parent);
  host::ChainOptions options;
  options.normal = Vector3d(0.0, 0.6, 0.8);
  CRef root = MakeChain(holder, c.bones, Vector3d(0.5, -1.0, 2.0), options);
  std::vector<CRef> bones = host::Bones(root);
  Bend({bones.front()}, 17.0);
  for (size_t i = 0; i < bones.size(); ++i) {
    SCOPED_TRACE("bone " + std::to_string(i + 1));
    CRef next = i + 1 < bones.size() ? bones[i + 1] : host::Effector(root);
    EXPECT_TRUE(PosesNear(host::Global(next), EndOf(bones[i])));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, BoneEndTest,
    ::testing::Values(
        // A one-bone chain ends at its effector.
        EndCase{"one bone", 1, Pose::Identity()},
        // Inner bones end at the next bone, the last one at the effector.
        EndCase{"three bones", 3, Pose::Identity()},
        // A moved parent moves the ends with the chain.
        EndCase{"moved parent", 3, MakePose(Vector3d(4.0, -2.0, 7.0))},
        // A rotated parent turns the ends with the chain.
        EndCase{"rotated parent", 3,
                MakePose(Vector3d(1.0, 2.0, 3.0), Vector3d(30.0, -45.0, 60.0))},
        // A non-uniformly scaled parent shears the ends; they are still read globally.
        EndCase{"scaled parent", 4,
                MakePose(Vector3d(-3.0, 1.0, 0.5), Vector3d(10.0, 25.0, -40.0),
                         Vector3d(1.0, 2.5, 0.4))}),
    [](const ::testing::TestParamInfo<EndCase>& info) {
      std::string name = info.param.rule;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// The effector is where the last bone ends, even when live IK left it away
// from that bone's tip.
TEST_F(PrimitivesTest, TheLastBoneEndsAtTheEffectorEvenAwayFromItsTip) {
  CRef root = MakeChain(host::SceneRoot(), 2);
  CRef effector = host::Effector(root);
  host::PutGlobal(effector, MakePose(Vector3d(9.0, 4.0, -1.0), Vector3d(0.0, 20.0, 0.0)));
  ASSERT_FALSE(host::BoneTip(host::Bones(root).back()).isApprox(Vector3d(9.0, 4.0, -1.0)));
  EXPECT_TRUE(PosesNear(host::Global(effector), EndOf(host::Bones(root).back())));
}

// SetChainIKMute writes the first bone's switch, which is the chain's mute,
// and leaves the other bones' switches as they were.
TEST_F(PrimitivesTest, SetChainIKMuteSwitchesOnlyTheFirstBone) {
  CRef root = MakeChain(host::SceneRoot(), 3);
  std::vector<CRef> bones = host::Bones(root);
  host::PutParameter(MuteSwitch(bones[1]), "muteikop", XSI::CValue(true));

  for (bool mute : {true, false, true}) {
    SCOPED_TRACE(mute ? "mute" : "unmute");
    host::ClearJournal();
    orvane::SetChainIKMute(XSI::ChainRoot(root), mute);
    EXPECT_EQ(mute, SwitchOf(bones[0]));
    EXPECT_EQ(mute, host::IsMuted(root));
    EXPECT_TRUE(SwitchOf(bones[1]));
    EXPECT_FALSE(SwitchOf(bones[2]));
    EXPECT_EQ(std::vector<std::string>{"PutParameterValue " + host::FullName(bones[0]) +
                                       ".Kinematic Chain.muteikop = " + (mute ? "true" : "false") +
                                       kAtCurrentTime},
              JournalLines("muteikop"));
  }
}

}  // namespace
}  // namespace orvane_test
