// SplitBone (chain/SplitBone.cpp) on a host that fails half-way through a
// split: nothing the scene held is lost, the log names what failed, and the
// command reports the failure.
#include <map>

#include "Fixtures.h"

namespace orvane_test {
namespace {

class SplitFaultTest : public ModuleTest {};

// The skinned arm with children under the root, a bone and the effector.
struct Scene {
  SkinnedArm arm;
  std::vector<CRef> children;
  std::map<std::string, Pose> poses;  // every object's global pose, by full name
  std::vector<Vector3d> rest;
  size_t objects = 0;
};

Scene MakeScene() {
  Scene s;
  s.arm = MakeSkinnedArm();
  s.children = {host::AddNull(s.arm.root, "N0", host::MakePose({1, 1, 0})),
                host::AddNull(s.arm.bones[0], "N1", host::MakePose({1, -1, 0})),
                host::AddNull(s.arm.effector, "NE", host::MakePose({6, 1, 0}))};
  for (const CRef& o : host::Descendants(host::SceneRoot())) {
    s.poses[host::FullName(o)] = host::Global(o);
  }
  s.rest = host::DeformedPoints(s.arm.mesh);
  s.objects = host::Descendants(host::SceneRoot()).size();
  return s;
}

std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const host::LogEntry& e : host::Log()) {
    if (e.severity == XSI::siErrorMsg && e.message.rfind("Orvane:", 0) == 0)
      out.push_back(e.message);
  }
  return out;
}

// An incomplete build is abandoned before anything is handed over: the old
// chain, its children, envelope and names stay exactly as they were, and
// what was built is gone.
TEST_F(SplitFaultTest, AnIncompleteBuildLeavesTheSceneAsItWas) {
  struct Case {
    const char* rule;
    host::Operation op;
    long call;
    int bone;  // the selected bone's position: B1 leaves one upper and two lower bones
  };
  const Case cases[] = {
      // The upper chain cannot be created.
      {"upper chain", host::Operation::Add2DChain, 1, 0},
      // The lower chain cannot be created.
      {"lower chain", host::Operation::Add2DChain, 2, 0},
      // The second bone of the upper chain is missing (split at B2).
      {"upper bone", host::Operation::AddBone, 1, 1},
      // The second bone of the lower chain is missing (split at B1).
      {"lower bone", host::Operation::AddBone, 1, 0},
  };
  for (const Case& c : cases) {
    host::ResetScene();
    Scene s = MakeScene();
    std::vector<double> weights = host::Weights(s.arm.envelope);
    host::Select(s.arm.bones[c.bone]);
    host::FailCall(c.op, c.call);

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail) << c.rule;

    EXPECT_EQ(host::Descendants(host::SceneRoot()).size(), s.objects) << c.rule;
    for (const auto& [name, pose] : s.poses) {
      CRef o = host::Find(name);
      ASSERT_TRUE(host::Exists(o)) << c.rule << ": " << name << " is gone";
      EXPECT_TRUE(PosesNear(pose, host::Global(o))) << c.rule << ": " << name;
    }
    EXPECT_EQ(host::Envelopes(s.arm.mesh), std::vector<CRef>{s.arm.envelope}) << c.rule;
    EXPECT_EQ(host::Weights(s.arm.envelope), weights) << c.rule;
    EXPECT_EQ(host::SelectionItems().size(), 1u);
    EXPECT_EQ(host::SelectionItems()[0].ref, s.arm.bones[c.bone]) << c.rule;
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << c.rule;
    EXPECT_NE(errors[0].find("\"" + host::Name(s.arm.bones[c.bone]) + "\""), std::string::npos)
        << errors[0];
  }
}

// Failures after the build keep the old chain: nothing is deleted while a
// child or an envelope still needs it.
TEST_F(SplitFaultTest, ALateFailureKeepsTheOldChainAndEveryWeight) {
  struct Case {
    const char* rule;
    host::Operation op;
    long call;
    const char* logged;  // what the error line names
  };
  const Case cases[] = {
      // The root's children cannot move (the builders use the first two
      // AddChild calls): N0 would go with the old chain.
      {"children", host::Operation::AddChild, 3, "\"N0\""},
      // The new envelope cannot be applied: the old one comes back.
      {"envelope", host::Operation::ApplyEnvelope, 1, "\"Skin\""},
      // The weights cannot be written: the old envelope comes back.
      {"weights", host::Operation::PutArray, 1, "\"Skin\""},
      // The old chain cannot be deleted.
      {"deletion", host::Operation::DeleteObj, 1, "\"R\""},
  };
  for (const Case& c : cases) {
    host::ResetScene();
    Scene s = MakeScene();
    host::Select(s.arm.bones[1]);
    host::FailCall(c.op, c.call);

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail) << c.rule;

    for (CRef old : {s.arm.root, s.arm.bones[0], s.arm.bones[1], s.arm.bones[2], s.arm.effector}) {
      EXPECT_TRUE(host::Exists(old)) << c.rule << ": the old chain was deleted";
    }
    for (const CRef& child : s.children) {
      ASSERT_TRUE(host::Exists(child)) << c.rule;
      EXPECT_TRUE(PosesNear(s.poses[host::FullName(child)], host::Global(child))) << c.rule;
    }
    ASSERT_EQ(host::Envelopes(s.arm.mesh).size(), 1u) << c.rule;
    EXPECT_TRUE(PointsNear(s.rest, host::DeformedPoints(s.arm.mesh), 1e-9)) << c.rule;
    bool named = false;
    for (const std::string& e : Errors()) named = named || e.find(c.logged) != std::string::npos;
    EXPECT_TRUE(named) << c.rule << ": no error line names " << c.logged;
  }
}

// A failure in one split does not stop the others of the run.
TEST_F(SplitFaultTest, TheRunGoesOnWithTheNextBone) {
  SkinnedArm first = MakeSkinnedArm(host::SceneRoot(), "A");
  SkinnedArm second = MakeSkinnedArm(host::SceneRoot(), "C");
  host::Select(first.bones[1]);
  host::Select(second.bones[1]);
  host::FailCall(host::Operation::Add2DChain, 1);
  EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);
  EXPECT_TRUE(host::Exists(first.root));
  EXPECT_EQ(host::Bones(first.root).size(), 3u);
  EXPECT_FALSE(host::Exists(second.root)) << "the second chain was split";
  EXPECT_EQ(host::Bones(host::Find("CR")).size(), 2u);
}

}  // namespace
}  // namespace orvane_test
