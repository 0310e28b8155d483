// SplitBone (chain/SplitBone.cpp) on a host that fails half-way through a
// split: nothing the scene held is lost, the log names what failed, and the
// command reports the failure.
#include <functional>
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
      // The upper effector will not hang under the last upper bone.
      {"upper effector", host::Operation::AddChild, 1, 1},
      // The lower effector will not hang under the last lower bone.
      {"lower effector", host::Operation::AddChild, 2, 1},
  };
  for (const Case& c : cases) {
    host::ResetScene();
    Scene s = MakeScene();
    std::vector<double> weights = host::Weights(s.arm.envelope);
    host::Select(s.arm.bones[c.bone]);
    const SceneState before = CaptureScene();
    host::FailCall(c.op, c.call);

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail) << c.rule;
    EXPECT_TRUE(ScenesEqual(before, CaptureScene())) << c.rule;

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
    EXPECT_NE(errors[0].find("left as it was"), std::string::npos) << errors[0];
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

// ---------------------------------------------------------------- one split, one transaction

// The arm of MakeScene with a second mesh, Sleeve, enveloped to B1 and B2
// after Skin, so that a fault can hit the second of two meshes.
//
//   Scene_Root
//   |- R --- B1 --- B2 --- B3     N0 under R, N1 under B1, NE under E
//   |- Skin     enveloped to R, B1, B2, B3, E
//   '- Sleeve   enveloped to B1, B2
Scene MakeTwoMeshScene() {
  Scene s = MakeScene();
  CRef sleeve = MakeTube(host::SceneRoot(), "Sleeve", 2.0, 4.0, 4);
  host::ApplyEnvelope(sleeve, {s.arm.bones[0], s.arm.bones[1]},
                      DistinctWeights(host::Points(sleeve).size(), 2));
  return s;
}

struct Fault {
  host::Operation op;
  long call;
  long times = 1;
};

void Arm(const std::vector<Fault>& faults) {
  for (const Fault& f : faults) host::FailCall(f.op, f.call, f.times);
}

// Any failure after the build undoes the whole split: the scene after the
// run equals the scene before, element by element (hierarchy, names, global
// poses, every envelope's deformers and weights bit for bit, the selection),
// and one error line names the bone, what failed, and that the chain was
// left as it was. A second attempt of a refused call in the undo is made.
TEST_F(SplitFaultTest, ALateFailureLeavesTheSceneAsItWas) {
  using Op = host::Operation;
  struct Case {
    const char* rule;
    std::vector<Fault> faults;
    const char* logged;  // what the error line names besides the bone
  };
  // The builders make AddChild calls 1 and 2; the children of R, B1, B2, B3
  // and E are handed over by calls 3 to 7; the undo's moves follow.
  const Case cases[] = {
      // The root's child cannot move.
      {"root child", {{Op::AddChild, 3}}, "\"N0\" could not be moved"},
      // A bone's child cannot move.
      {"bone child", {{Op::AddChild, 4}}, "\"N1\" could not be moved"},
      // The effector's child cannot move.
      {"effector child", {{Op::AddChild, 7}}, "\"NE\" could not be moved"},
      // The old envelopes of the first mesh will not go.
      {"removal", {{Op::RemoveFlexEnv, 1}}, "\"Skin\""},
      // The first mesh's new envelope is refused.
      {"first envelope", {{Op::ApplyEnvelope, 1}}, "\"Skin\""},
      // The first mesh's weights are refused.
      {"first weights", {{Op::PutArray, 1}}, "\"Skin\""},
      // The second mesh's new envelope is refused: the first mesh, already
      // rebound, gets its recorded envelope back too.
      {"second envelope", {{Op::ApplyEnvelope, 2}}, "\"Sleeve\""},
      // The second mesh's weights are refused.
      {"second weights", {{Op::PutArray, 2}}, "\"Sleeve\""},
      // The old chain cannot be deleted.
      {"deletion", {{Op::DeleteObj, 1}}, "\"R\" could not be deleted"},
      // Two faults in a row: the weights are refused, then the removal that
      // would put the recorded envelope back; its second attempt works.
      {"weights, then removal", {{Op::PutArray, 1}, {Op::RemoveFlexEnv, 2}}, "\"Skin\""},
      // The deletion fails, then the first move back of N0; its second
      // attempt works.
      {"deletion, then move back", {{Op::DeleteObj, 1}, {Op::AddChild, 8}}, "\"R\""},
      // The deletion fails, then the first deletion of the new chains (one
      // counter per operation: two calls in a row).
      {"deletion twice", {{Op::DeleteObj, 1, 2}}, "\"R\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    Scene s = MakeTwoMeshScene();
    host::Select(s.arm.bones[1]);
    const SceneState before = CaptureScene();
    host::ClearLog();
    Arm(c.faults);

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

    EXPECT_TRUE(ScenesEqual(before, CaptureScene()));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bone \"B2\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the chain is left as it was."), std::string::npos) << errors[0];
  }
}

// The second of two selected bones of different chains fails late: the
// first chain is split, the second is as it was, and one error line names
// the second bone.
TEST_F(SplitFaultTest, ALateFailureOfTheSecondBoneUndoesOnlyItsSplit) {
  SkinnedArm first = MakeSkinnedArm(host::SceneRoot(), "A");
  SkinnedArm second = MakeSkinnedArm(host::SceneRoot(), "C");
  host::AddNull(second.bones[0], "CN", host::MakePose({3, -1, 0}));
  host::Select(first.bones[1]);
  host::Select(second.bones[1]);
  const SceneState before = CaptureScene();
  host::FailCall(host::Operation::DeleteObj, 2);

  EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

  EXPECT_TRUE(ScenesEqual(OnlyNamed(before, "C"), OnlyNamed(CaptureScene(), "C")));
  EXPECT_FALSE(host::Exists(first.root)) << "the first chain was not split";
  EXPECT_EQ(host::Bones(host::Find("AR")).size(), 2u);
  EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("AB3"))).size(), 1u);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bone \"CB2\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("left as it was"), std::string::npos) << errors[0];
}

// When the undo itself fails, nothing is lost and the error line says what
// is left where; it never claims the chain was left as it was.
TEST_F(SplitFaultTest, AFailedUndoSaysWhatIsLeftWhere) {
  using Op = host::Operation;
  struct Case {
    const char* rule;
    int bone;
    std::vector<Fault> faults;
    const char* logged;
  };
  const Case cases[] = {
      // The weights are refused and every later removal too: Skin keeps its
      // new envelope with the host's weights, and so the new chains stay.
      {"weights, then every removal",
       1,
       {{Op::PutArray, 1}, {Op::RemoveFlexEnv, 2, 99}},
       "\"Skin\" holds only its first new envelope, with the host's default weights; the new "
       "chains \"root\" are kept for them."},
      // The deletion fails and N0 will not go back: it stays on the new
      // chains, which stay too.
      {"deletion, then every move back",
       1,
       {{Op::DeleteObj, 1}, {Op::AddChild, 8, 99}},
       "\"N0\" stays under \"root\"; \"N1\" stays under \"bone\"; \"NE\" stays under \"eff1\"; the "
       "new chains \"root\" are kept for them."},
      // An incomplete build whose clean-up fails: the partial chain stays.
      {"incomplete build, then every deletion",
       1,
       {{Op::AddBone, 1}, {Op::DeleteObj, 1, 99}},
       "the partly built chain \"root\" could not be deleted and stays beside it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    Scene s = MakeScene();
    const std::vector<double> weights = host::Weights(s.arm.envelope);
    host::Select(s.arm.bones[c.bone]);
    host::ClearLog();
    Arm(c.faults);

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

    for (const auto& [name, pose] : s.poses) {
      if (host::Find(name) == CRef()) continue;  // a kept child is under a new chain now
      EXPECT_TRUE(PosesNear(pose, host::Global(host::Find(name)))) << name;
    }
    for (const CRef& child : s.children) {
      ASSERT_TRUE(host::Exists(child));
    }
    for (CRef old : {s.arm.root, s.arm.bones[0], s.arm.bones[1], s.arm.bones[2], s.arm.effector}) {
      EXPECT_TRUE(host::Exists(old)) << "the old chain was deleted";
    }
    EXPECT_TRUE(host::Exists(host::Find("root"))) << "the new chains were deleted";
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("left as it was"), std::string::npos) << errors[0];
  }
}

// A posed rig whose only split fails: the reset is undone too, so every
// pose, envelope and object is as before the run.
//
//   R --- B1 --- B2 --- B3   each bone bent 20 degrees; N1 under B1
TEST_F(SplitFaultTest, APosedRigWhoseOnlySplitFailsIsAsItWas) {
  Scene s = MakeTwoMeshScene();
  Bend({s.arm.bones[0], s.arm.bones[1], s.arm.bones[2]}, 20.0);
  host::Select(s.arm.bones[1]);
  const SceneState before = CaptureScene();
  host::FailCall(host::Operation::Add2DChain, 1);

  EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

  EXPECT_EQ(JournalLines("Script ResetActor").size(), 1u);
  EXPECT_TRUE(ScenesEqual(before, CaptureScene()));
  EXPECT_EQ(Errors().size(), 1u);
}

// Two bent characters, one split kept and one undone, in either order: the
// undone one gets back every pose the actor reset moved, whether it failed
// late or was refused before anything was built, so its error line is
// true; the kept one stays at its bind pose, where its meshes were bound
// again.
TEST_F(SplitFaultTest, AnUndoneSplitGetsItsOwnPosesBackWhenAnotherSplitOfTheRunIsKept) {
  struct Case {
    const char* rule;
    bool undoneFirst;
    std::function<void(const SkinnedArm& undone)> spoil;
  };
  const Case cases[] = {
      {"the second fails late", false,
       [](const SkinnedArm&) { host::FailCall(host::Operation::DeleteObj, 2); }},
      {"the first fails late", true,
       [](const SkinnedArm&) { host::FailCall(host::Operation::DeleteObj, 1); }},
      {"the second is refused: its mesh's second envelope was bound bent", false,
       [](const SkinnedArm& undone) {
         host::ApplyEnvelope(undone.mesh, {undone.bones[1], undone.bones[2]},
                             DistinctWeights(host::Points(undone.mesh).size(), 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    SkinnedArm kept = MakeSkinnedArm(host::SceneRoot(), "A");
    SkinnedArm undone = MakeSkinnedArm(host::SceneRoot(), "C");
    host::AddNull(undone.bones[0], "CN", host::MakePose({3, -1, 0}));
    std::map<std::string, Pose> keptBind{{"AR", host::Global(kept.root)}};
    for (const CRef& o : host::Descendants(kept.root)) keptBind[host::Name(o)] = host::Global(o);
    const std::vector<Vector3d> keptRest = host::DeformedPoints(kept.mesh);
    Bend({kept.bones[0], kept.bones[1]}, 20.0);
    Bend({undone.bones[0], undone.bones[1], undone.bones[2]}, 25.0);
    if (c.undoneFirst) host::Select(undone.bones[1]);
    host::Select(kept.bones[1]);
    if (!c.undoneFirst) host::Select(undone.bones[1]);
    c.spoil(undone);
    const SceneState before = CaptureScene();
    host::ClearLog();

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

    EXPECT_TRUE(ScenesEqual(OnlyNamed(before, "C"), OnlyNamed(CaptureScene(), "C")));
    EXPECT_FALSE(host::Exists(kept.root)) << "the kept chain was not split";
    for (const char* name : {"AR", "AB1", "AB2", "AB3"}) {
      EXPECT_TRUE(PosesNear(keptBind[name], host::Global(host::Find(name)))) << name;
    }
    EXPECT_TRUE(PointsNear(keptRest, host::DeformedPoints(kept.mesh), 1e-9));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bone \"CB2\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the chain is left as it was."), std::string::npos) << errors[0];
  }
}

// A split undone late, and a second selected bone of the same chain after
// it: that bone still splits the old chain, which the undo left whole, and
// every weight is carried over by name.
TEST_F(SplitFaultTest, AfterAnUndoneSplitASecondBoneOfTheSameChainStillSplits) {
  Scene s = MakeScene();
  const std::vector<double> weights = host::Weights(s.arm.envelope);
  host::Select(s.arm.bones[0]);
  host::Select(s.arm.bones[1]);
  host::ClearLog();
  host::FailCall(host::Operation::DeleteObj, 1);

  EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bone \"B1\""), std::string::npos) << errors[0];
  EXPECT_FALSE(host::Exists(s.arm.root)) << "the second bone did not split the old chain";
  EXPECT_EQ(host::Bones(host::Find("R")).size(), 2u);
  EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("B3"))).size(), 1u);
  EXPECT_EQ(host::Name(host::Parent(host::Find("N1"))), "B1");
  ASSERT_EQ(host::Envelopes(s.arm.mesh).size(), 1u);
  const CRef envelope = host::Envelopes(s.arm.mesh)[0];
  const std::vector<CRef> now = host::Deformers(envelope);
  const std::vector<double> after = host::Weights(envelope);
  const char* names[] = {"R", "B1", "B2", "B3", "E"};
  const size_t points = host::Points(s.arm.mesh).size();
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(names[k]);
    size_t n = 0;
    while (n < now.size() && host::Name(now[n]) != names[k]) ++n;
    ASSERT_LT(n, now.size());
    for (size_t e = 0; e < points; ++e) EXPECT_EQ(weights[e * 5 + k], after[e * now.size() + n]);
  }
  EXPECT_TRUE(PointsNear(s.rest, host::DeformedPoints(s.arm.mesh), 1e-9));
}

// A posed rig whose only split fails, with an envelope that lists children
// before their parents and a null that only the mesh's second envelope
// uses: every pose the reset moved goes back, parents first.
TEST_F(SplitFaultTest, AFailedRunPutsBackEveryPoseWhateverTheEnvelopesListOrder) {
  SkinnedArm arm;
  arm.root = MakeChain(host::SceneRoot(), 3);
  arm.bones = host::Bones(arm.root);
  arm.effector = host::Effector(arm.root);
  arm.mesh = MakeTube(host::SceneRoot(), "Skin", 0.0, 6.0, 6);
  const std::vector<CRef> childrenFirst{arm.effector, arm.bones[2], arm.bones[1], arm.bones[0],
                                        arm.root};
  host::ApplyEnvelope(arm.mesh, childrenFirst,
                      DistinctWeights(host::Points(arm.mesh).size(), childrenFirst.size()));
  CRef holder = host::AddNull(arm.bones[1], "Holder", host::MakePose({3, 2, 0}));
  CRef n = host::AddNull(holder, "N", host::MakePose({4, 2, 0}, {0, 0, 30}));
  host::ApplyEnvelope(arm.mesh, {n, arm.bones[2]},
                      DistinctWeights(host::Points(arm.mesh).size(), 2));
  Bend({arm.bones[0], arm.bones[1], arm.bones[2]}, 20.0);
  host::PutGlobal(arm.effector, host::MakePose({1, 5, 0}, {0, 30, 0}));
  host::PutGlobal(n, host::MakePose({0, 0, 4}, {90, 0, 0}, {2, 2, 2}));
  host::Select(arm.bones[1]);
  const SceneState before = CaptureScene();
  host::FailCall(host::Operation::Add2DChain, 1);

  EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

  EXPECT_EQ(JournalLines("Script ResetActor").size(), 1u);
  EXPECT_TRUE(ScenesEqual(before, CaptureScene()));
  EXPECT_EQ(Errors().size(), 1u);
}

}  // namespace
}  // namespace orvane_test
