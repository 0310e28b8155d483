// SplitBone (chain/SplitBone.cpp), through the whole command driven by the
// loader: splitting chains at the selected bones, with poses, hierarchy,
// names, envelopes and selection handed over to the new chains.
#include <functional>
#include <map>

#include "Fixtures.h"
#include "job/SplitJob.h"

namespace orvane_test {
namespace {

using host::Find;

class SplitTest : public ModuleTest {};

// What a rigger sees of an element: where it stands and what its name is.
struct Recorded {
  std::string name;
  Pose global;
};

std::vector<Recorded> Record(const std::vector<CRef>& elements) {
  std::vector<Recorded> out;
  for (const CRef& e : elements) out.push_back({host::FullName(e), host::Global(e)});
  return out;
}

std::vector<CRef> ElementsOf(const CRef& root) {
  std::vector<CRef> out{root};
  for (const CRef& b : host::Bones(root)) out.push_back(b);
  out.push_back(host::Effector(root));
  return out;
}

// Weight column of deformer d in the mesh's first envelope.
std::vector<double> Column(const CRef& mesh, const CRef& deformer) {
  CRef env = host::Envelopes(mesh).at(0);
  std::vector<CRef> deformers = host::Deformers(env);
  std::vector<double> weights = host::Weights(env);
  size_t count = deformers.size();
  size_t at = count;
  for (size_t d = 0; d < count; ++d) {
    if (deformers[d] == deformer) at = d;
  }
  EXPECT_LT(at, count) << host::FullName(deformer) << " deforms no more";
  std::vector<double> column;
  for (size_t p = 0; at < count && p < weights.size() / count; ++p) {
    column.push_back(weights[p * count + at]);
  }
  return column;
}

//   before:  R - B1 - B2 - B3 - E      (B2 selected, Skin enveloped to all)
//   after:   R - B1 - B2 - eff
//                          '- root - B3 - E
TEST_F(SplitTest, TypicalRoadHandsEveryRoleOverToTheNewChains) {
  SkinnedArm arm = MakeSkinnedArm();
  std::vector<CRef> old = ElementsOf(arm.root);
  std::vector<Recorded> before = Record(old);
  std::vector<std::vector<double>> columns;
  for (const CRef& e : old) columns.push_back(Column(arm.mesh, e));
  std::vector<Vector3d> restPoints = host::DeformedPoints(arm.mesh);
  host::Select(arm.bones[1]);

  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  for (const CRef& e : old) EXPECT_FALSE(host::Exists(e)) << "the old chain is gone";
  CRef r = Find("R"), b1 = Find("B1"), b2 = Find("B2"), b3 = Find("B3"), e = Find("E");
  for (CRef x : {r, b1, b2, b3, e}) ASSERT_TRUE(host::Exists(x));
  // The extras keep the names the host gave them when they were created.
  CRef upperEff = host::Effector(r), lowerRoot = host::ChainRootOf(b3);
  EXPECT_EQ(host::Name(upperEff), "eff");
  EXPECT_EQ(host::Name(lowerRoot), "root1");

  // Hierarchy and chains.
  EXPECT_EQ(host::Parent(r), host::SceneRoot());
  EXPECT_EQ(host::Bones(r), (std::vector<CRef>{b1, b2}));
  EXPECT_EQ(host::Effector(r), upperEff);
  EXPECT_EQ(host::Parent(upperEff), b2);
  EXPECT_EQ(host::Parent(lowerRoot), upperEff);
  EXPECT_EQ(host::Bones(lowerRoot), (std::vector<CRef>{b3}));
  EXPECT_EQ(host::Effector(lowerRoot), e);
  EXPECT_EQ(host::Parent(e), b3);

  // Poses: each new element stands where the old one stood.
  std::vector<CRef> now{r, b1, b2, b3, e};
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_TRUE(PosesNear(before[i].global, host::Global(now[i]))) << before[i].name;
  }
  EXPECT_TRUE(PosesNear(host::Global(upperEff), host::Global(lowerRoot)));
  EXPECT_TRUE(host::Global(upperEff).translation().isApprox(before[3].global.translation()));

  // Envelope: the old columns, bit for bit, on the new elements; extras 0.
  ASSERT_EQ(host::Envelopes(arm.mesh).size(), 1u);
  std::vector<CRef> deformers = host::Deformers(host::Envelopes(arm.mesh)[0]);
  EXPECT_EQ(deformers, (std::vector<CRef>{r, b1, b2, b3, e, upperEff, lowerRoot}));
  for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(Column(arm.mesh, now[i]), columns[i]);
  std::vector<double> zeros(columns[0].size(), 0.0);
  EXPECT_EQ(Column(arm.mesh, upperEff), zeros);
  EXPECT_EQ(Column(arm.mesh, lowerRoot), zeros);
  EXPECT_TRUE(PointsNear(restPoints, host::DeformedPoints(arm.mesh), 1e-9));

  // Selection: the new B2, alone.
  auto selected = host::SelectionItems();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].ref, b2);
  EXPECT_FALSE(selected[0].branch);
  EXPECT_TRUE(LogMessages().empty());
}

// The hierarchy below an object as names: "R(B1(B2(eff)))".
std::string Tree(const CRef& object) {
  std::string out = host::Name(object);
  std::vector<CRef> children = host::Children(object);
  if (children.empty()) return out;
  out += "(";
  for (size_t i = 0; i < children.size(); ++i) out += (i ? "," : "") + Tree(children[i]);
  return out + ")";
}

// Every chain root in the scene, in search order.
std::vector<std::string> ChainRoots() {
  std::vector<std::string> out;
  for (const CRef& o : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(o) == "root") out.push_back(host::FullName(o));
  }
  return out;
}

std::vector<CRef> Named(const std::vector<std::string>& names) {
  std::vector<CRef> out;
  for (const std::string& n : names) out.push_back(Find(n));
  return out;
}

// R - B1 - B2 - B3 - E, bones of length 2 bent upwards, under the scene root.
CRef MakeNamedChain(int bones, const std::string& prefix = "", const CRef& parent = CRef()) {
  host::ChainOptions options;
  options.names.push_back(prefix + "R");
  for (int b = 1; b <= bones; ++b) options.names.push_back(prefix + "B" + std::to_string(b));
  options.names.push_back(prefix + "E");
  return MakeChain(parent == CRef() ? host::SceneRoot() : parent, bones, Vector3d::Zero(), options);
}

TEST_F(SplitTest, SplitsWhereTheSelectionSaysAndNowhereElse) {
  struct Case {
    const char* rule;
    int bones;
    std::vector<std::string> selected;
    std::string tree;  // of the scene root's chains after the run
  };
  const Case cases[] = {
      // The first bone: the upper chain holds only its replacement.
      {"first bone", 3, {"B1"}, "R(B1(eff(root1(B2(B3(E))))))"},
      // The next-to-last bone: the lower chain holds exactly one bone.
      {"next to last", 3, {"B2"}, "R(B1(B2(eff(root1(B3(E))))))"},
      // The last bone and the only bone are never split.
      {"last bone", 3, {"B3"}, "R(B1(B2(B3)),E)"},
      {"one bone", 1, {"B1"}, "R(B1,E)"},
      // A root and an effector are no bones.
      {"root", 3, {"R"}, "R(B1(B2(B3)),E)"},
      {"effector", 3, {"E"}, "R(B1(B2(B3)),E)"},
      // Two bones of one chain: three chains, each under the effector above.
      {"two bones", 3, {"B1", "B2"}, "R(B1(eff(root1(B2(eff1(root2(B3(E))))))))"},
  };
  for (const Case& c : cases) {
    host::ResetScene();
    MakeNamedChain(c.bones);
    for (const std::string& name : c.selected) host::Select(Find(name));
    EXPECT_EQ(RunOrvane(), XSI::CStatus::OK) << c.rule;
    EXPECT_EQ(Tree(Find("R")), c.tree) << c.rule;
  }
}

TEST_F(SplitTest, PassesOverWhatIsNoSplittableBone) {
  CRef root = MakeNamedChain(3);
  CRef mesh = MakeTube(host::SceneRoot(), "Mesh", 0, 1, 2);
  host::ClearJournal();
  orvane::SplitJob job;
  for (CRef object : {CRef(), mesh, root, host::Effector(root), host::Bones(root).back()}) {
    job.SplitBone(object);
  }
  EXPECT_FALSE(job.splitFailed);
  EXPECT_EQ(Tree(root), "R(B1(B2(B3)),E)");
  for (const std::string& line : host::Journal()) {
    EXPECT_TRUE(line.rfind("GetName", 0) == 0) << "changed the scene: " << line;
  }
}

TEST_F(SplitTest, TheSameBoneListedTwiceSplitsOnce) {
  MakeNamedChain(3);
  XSI::CRefArray objects;
  objects.Add(Find("B2"));
  objects.Add(Find("B2"));
  orvane::SplitJob job;
  job.Run(objects);
  EXPECT_EQ(Tree(Find("R")), "R(B1(B2(eff(root1(B3(E))))))");
  EXPECT_EQ(ChainRoots().size(), 2u);
}

TEST_F(SplitTest, BonesOfTwoChainsSplitEachChain) {
  MakeNamedChain(3, "L");
  MakeNamedChain(2, "S");
  host::Select(Find("LB2"));
  host::Select(Find("SB1"));
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_EQ(Tree(Find("LR")), "LR(LB1(LB2(eff(root1(LB3(LE))))))");
  EXPECT_EQ(Tree(Find("SR")), "SR(SB1(eff1(root2(SB2(SE)))))");
}

// Two characters with the same element names in two models: only the
// selected one changes, and its names stay in its own model.
TEST_F(SplitTest, ModelsWithRepeatedNamesKeepTheirOwnNames) {
  CRef left = host::AddModel(host::SceneRoot(), "Left");
  CRef right = host::AddModel(host::SceneRoot(), "Right");
  MakeNamedChain(3, "", left);
  MakeNamedChain(3, "", right);
  host::Select(Find("Left.B2"));
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_EQ(Tree(Find("Left.R")), "R(B1(B2(eff(root1(B3(E))))))");
  EXPECT_EQ(Tree(Find("Right.R")), "R(B1(B2(B3)),E)");
  EXPECT_EQ(host::Parent(Find("Left.R")), left);
}

TEST_F(SplitTest, NamesWithQuotesAndBlanksSurviveTheDeletionLine) {
  host::ChainOptions options;
  options.names = {"Arm \"L\" root", "up per", "el\"bow", "wr ist:1", "tip \"\""};
  MakeChain(host::SceneRoot(), 3, Vector3d::Zero(), options);
  host::Select(Find("el\"bow"));
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_EQ(Tree(Find("Arm \"L\" root")),
            "Arm \"L\" root(up per(el\"bow(eff(root1(wr ist:1(tip \"\"))))))");
  EXPECT_EQ(ChainRoots().size(), 2u);
  EXPECT_TRUE(LogMessages().empty());
}

//   R --- B1 --- B2 --- B3        N0 under R, N1 under B1, NE under E,
//   |      '- N1  '- Finger       the finger chain's root under B2
//   |- N0
//   '- E --- NE
TEST_F(SplitTest, ChildrenMoveToTheElementAtTheSameIndexAndStayWhereTheyWere) {
  CRef root = MakeNamedChain(3);
  std::vector<CRef> bones = host::Bones(root);
  CRef n0 = host::AddNull(root, "N0", host::MakePose({1, 1, 0}, {0, 30, 0}));
  CRef n1 = host::AddNull(bones[0], "N1", host::MakePose({1, -1, 0}, {10, 0, 0}, {2, 1, 1}));
  CRef ne = host::AddNull(host::Effector(root), "NE", host::MakePose({7, 2, 1}));
  host::ChainOptions finger;
  finger.names = {"FR", "FB1", "FB2", "FE"};
  CRef fingerRoot = host::AddChain(bones[1], {{4, 0.5, 0}, {4.5, 1.5, 0}, {5, 2.5, 0.2}}, finger);
  std::map<std::string, Pose> before;
  for (CRef o : {n0, n1, ne, fingerRoot, Find("FB1"), Find("FB2"), Find("FE")}) {
    before[host::Name(o)] = host::Global(o);
  }
  host::Select(bones[1]);

  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  EXPECT_EQ(host::Parent(n0), Find("R"));
  EXPECT_EQ(host::Parent(n1), Find("B1"));
  EXPECT_EQ(host::Parent(ne), Find("E"));
  EXPECT_EQ(host::Parent(fingerRoot), Find("B2"));
  EXPECT_EQ(Tree(fingerRoot), "FR(FB1(FB2),FE)");
  for (const auto& [name, pose] : before) {
    EXPECT_TRUE(PosesNear(pose, host::Global(Find(name)))) << name;
  }
}

TEST_F(SplitTest, TheSavedSelectionFollowsTheReplacements) {
  // Object mode: the split bone, the old effector and an outsider.
  CRef root = MakeNamedChain(3);
  CRef outsider = host::AddNull(host::SceneRoot(), "N");
  host::Select(host::Bones(root)[1]);
  host::Select(host::Effector(root));
  host::Select(outsider);
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  std::vector<host::SelectedItem> items = host::SelectionItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].ref, Find("B2"));
  EXPECT_EQ(host::Bones(Find("R")).back(), Find("B2")) << "the last bone of the new upper chain";
  EXPECT_EQ(items[1].ref, Find("E"));
  EXPECT_EQ(host::Effector(host::ChainRootOf(Find("B3"))), Find("E"));
  EXPECT_EQ(items[2].ref, outsider);

  // Branch mode: B1 as a branch stands for B2 and B3; B2 splits and the
  // new B1 comes back selected as a branch.
  host::ResetScene();
  root = MakeNamedChain(3);
  host::Select(host::Bones(root)[0], true);
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  items = host::SelectionItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ref, Find("B1"));
  EXPECT_TRUE(items[0].branch);
  EXPECT_EQ(Tree(Find("R")), "R(B1(B2(eff(root1(B3(E))))))");
}

// Puts every named element at the same target pose, parents first: its rest
// pose turned about Z at its own origin, a different angle per element.
void PoseAlike(const std::vector<std::string>& names, const std::vector<Pose>& rest) {
  for (size_t i = 0; i < names.size(); ++i) {
    CRef e = Find(names[i]);
    bool chain = host::IsChainElement(e);
    if (chain) host::SetMuted(host::ChainRootOf(e), true);
    host::PutGlobal(e, rest[i] * host::MakePose(Vector3d::Zero(), {5.0 * i, 0, 12.0 + 7.0 * i}));
    if (chain) host::SetMuted(host::ChainRootOf(e), false);
  }
}

struct DeformationCase {
  const char* rule;
  std::function<void()> build;        // builds the scene, deterministic
  std::vector<std::string> selected;  // bones to split
  std::vector<std::string> posed;     // elements moved in the test pose, parents first
  std::vector<std::string> meshes;
};

// Deformation before the split (rest, test pose) against after it, with the
// new elements posed exactly as the old ones they replace.
TEST_F(SplitTest, EveryMeshDeformsExactlyAsBeforeAtRestAndInATestPose) {
  auto chain = [](int bones, const std::string& prefix) { return MakeNamedChain(bones, prefix); };
  auto skin = [](const std::string& name, const std::vector<std::string>& deformers) {
    CRef mesh = MakeTube(host::SceneRoot(), name, -0.5, 9.0, 12);
    host::ApplyEnvelope(mesh, Named(deformers),
                        DistinctWeights(host::Points(mesh).size(), deformers.size()));
  };
  const std::vector<std::string> arm{"R", "B1", "B2", "B3", "B4", "E"};
  const DeformationCase cases[] = {
      // One, two and three splits of one chain in a run.
      {"one split",
       [&] {
         chain(4, "");
         skin("Skin", arm);
       },
       {"B2"},
       arm,
       {"Skin"}},
      {"two splits",
       [&] {
         chain(4, "");
         skin("Skin", arm);
       },
       {"B1", "B3"},
       arm,
       {"Skin"}},
      {"three splits",
       [&] {
         chain(4, "");
         skin("Skin", arm);
       },
       {"B3", "B1", "B2"},
       arm,
       {"Skin"}},
      // A mesh deformed by two chains and a null; both chains split.
      {"two chains and a null",
       [&] {
         chain(4, "");
         CRef other = chain(2, "S");
         host::PutGlobal(other, host::MakePose({0, 3, 1}, {0, 0, -20}));
         host::AddNull(host::SceneRoot(), "N", host::MakePose({3, -2, 0}));
         skin("Skin", {"R", "B1", "B2", "N", "SB1", "SB2", "B3", "B4", "SE", "E"});
       },
       {"B2", "SB1"},
       {"R", "B1", "B2", "B3", "B4", "E", "SR", "SB1", "SB2", "SE", "N"},
       {"Skin"}},
      // A mesh deformed only by the effector, beside one deformed by the
      // root only.
      {"effector only",
       [&] {
         chain(4, "");
         skin("Tip", {"E"});
         skin("Base", {"R"});
       },
       {"B2"},
       arm,
       {"Tip", "Base"}},
  };
  for (const DeformationCase& c : cases) {
    // Before: rest, then the test pose.
    host::ResetScene();
    c.build();
    std::vector<Pose> rest;
    for (const std::string& n : c.posed) rest.push_back(host::Global(Find(n)));
    std::map<std::string, std::vector<Vector3d>> restBefore, posedBefore;
    for (const std::string& m : c.meshes) restBefore[m] = host::DeformedPoints(Find(m));
    PoseAlike(c.posed, rest);
    for (const std::string& m : c.meshes) {
      posedBefore[m] = host::DeformedPoints(Find(m));
      ASSERT_FALSE(PointsNear(restBefore[m], posedBefore[m], 1e-3)) << c.rule << ": no pose";
    }

    // After: the same scene split, then the same pose on the new elements.
    host::ResetScene();
    c.build();
    for (const std::string& n : c.selected) host::Select(Find(n));
    ASSERT_EQ(RunOrvane(), XSI::CStatus::OK) << c.rule;
    for (const std::string& m : c.meshes) {
      EXPECT_TRUE(PointsNear(restBefore[m], host::DeformedPoints(Find(m)), 1e-9))
          << c.rule << ", " << m << " at rest";
    }
    PoseAlike(c.posed, rest);
    for (const std::string& m : c.meshes) {
      EXPECT_TRUE(PointsNear(posedBefore[m], host::DeformedPoints(Find(m)), 1e-9))
          << c.rule << ", " << m << " in the test pose";
    }
    EXPECT_EQ(ChainRoots().size(), c.selected.size() + (c.posed.size() > 6 ? 2 : 1)) << c.rule;
  }
}

// References, children, envelopes, names read, deletion, renaming.
TEST_F(SplitTest, HandsOverInTheOrderThatKeepsEveryRole) {
  SkinnedArm arm = MakeSkinnedArm();
  host::AddNull(arm.bones[0], "N1");
  host::Select(arm.bones[1]);
  host::ClearJournal();
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  long children = JournalIndex("AddChild bone N1");
  long envelope = JournalIndex("Script RemoveFlexEnv");
  long applied = JournalIndex("ApplyEnvelope Skin");
  long weights = JournalIndex("PutArray Skin");
  long namesRead = JournalIndex("GetName R");
  long deletion = JournalIndex("Script DeleteObj \"B:R\"");
  long renaming = JournalIndex("PutName root -> R");
  std::vector<long> order{JournalIndex("muteikop = false", JournalIndex("Add2DChain root1")),
                          children,
                          envelope,
                          applied,
                          weights,
                          namesRead,
                          deletion,
                          renaming};
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_GT(order[i], order[i - 1]) << "step " << i << " out of order";
  }
  EXPECT_EQ(JournalIndex("PutName", deletion), renaming) << "no name is put before the deletion";
}

}  // namespace
}  // namespace orvane_test
