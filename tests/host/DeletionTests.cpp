// Deleting an object alone or with its branch, chain elements included.
#include "SceneHelpers.h"

namespace orvane_test {
namespace {

// ---------------------------------------------------------------- deletion

TEST_F(SceneTest, DeletingAnObjectAloneMovesItsChildrenToItsParentKeepingTheirGlobalPoses) {
  //   Scene_Root
  //   '- P                (posed)
  //      |- X
  //      |- N             (posed; deleted alone)
  //      |  |- C1         (posed)
  //      |  |  '- D
  //      |  '- C2
  //      '- Y
  CRef p = host::AddNull(host::SceneRoot(), "P", host::MakePose({1, 0, 0}, {0, 0, 40}, {2, 1, 1}));
  CRef x = host::AddNull(p, "X");
  CRef n = host::AddNull(p, "N", host::MakePose({0, 3, 0}, {30, 0, 0}, {1, 1, 3}));
  CRef c1 = host::AddNull(n, "C1", host::MakePose({2, 2, 2}, {0, 15, 0}));
  CRef d = host::AddNull(c1, "D", host::MakePose({2, 5, 2}));
  CRef c2 = host::AddNull(n, "C2", host::MakePose({-1, 0, 0}));
  CRef y = host::AddNull(p, "Y");
  Pose c1Global = host::Global(c1), c2Global = host::Global(c2), dGlobal = host::Global(d);
  Pose dLocal = host::Local(d);

  ASSERT_TRUE(Delete("N"));

  EXPECT_FALSE(n.IsValid());
  EXPECT_EQ(host::Find("N"), CRef());
  EXPECT_EQ(host::Children(p), (std::vector<CRef>{x, y, c1, c2}));
  EXPECT_TRUE(PosesNear(c1Global, host::Global(c1), 1e-12));
  EXPECT_TRUE(PosesNear(c2Global, host::Global(c2), 1e-12));
  EXPECT_TRUE(PosesNear(dGlobal, host::Global(d), 1e-12));
  EXPECT_TRUE(PosesNear(dLocal, host::Local(d), 1e-12));
  EXPECT_EQ(host::Parent(d), c1);
}

TEST_F(SceneTest, DeletingAnyChainElementAloneDeletesTheWholeChainAndKeepsItsOtherChildren) {
  //   Scene_Root
  //   '- P                         (posed)
  //      '- R ---- B1 ---- B2      (E a child of R)
  //         |- Z   '- X
  //         '- E
  //            '- Y
  struct Case {
    const char* rule;
    const char* deleted;
  };
  const Case cases[] = {
      // Deleting the root alone takes its chain.
      {"root", "R"},
      // So does deleting a bone or the effector alone.
      {"bone", "B1"},
      {"effector", "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    CRef p =
        host::AddNull(host::SceneRoot(), "P", host::MakePose({0, 1, 0}, {0, 0, 20}, {1, 2, 1}));
    CRef r = MakeChain(p, 2, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R", "B1", "B2", "E"}});
    std::vector<CRef> chain = host::Bones(r);
    chain.insert(chain.begin(), r);
    chain.push_back(host::Effector(r));
    CRef property = XSI::SceneItem(chain[1]).GetProperties()[0];
    CRef z = host::AddNull(r, "Z", host::MakePose({0, 0, 1}));
    CRef x = host::AddNull(chain[1], "X", host::MakePose({1, 1, 1}, {0, 0, 90}));
    CRef y = host::AddNull(chain[3], "Y", host::MakePose({5, 0, 0}));
    Pose zg = host::Global(z), xg = host::Global(x), yg = host::Global(y);

    ASSERT_TRUE(Delete(c.deleted));

    for (const CRef& element : chain) EXPECT_FALSE(element.IsValid());
    EXPECT_FALSE(property.IsValid());
    EXPECT_EQ(host::Children(p), (std::vector<CRef>{z, x, y}));
    EXPECT_TRUE(PosesNear(zg, host::Global(z), 1e-12));
    EXPECT_TRUE(PosesNear(xg, host::Global(x), 1e-12));
    EXPECT_TRUE(PosesNear(yg, host::Global(y), 1e-12));
  }
}

TEST_F(SceneTest, DeletingABranchTakesEveryDescendantAndFreesTheirNames) {
  //   Scene_Root
  //   |- N ---------- (deleted as a branch)
  //   |  |- C1
  //   |  |  '- D
  //   |  '- R ---- B1           (E a child of R; X under B1)
  //   |            '- X
  //   '- K
  CRef n = host::AddNull(host::SceneRoot(), "N");
  CRef c1 = host::AddNull(n, "C1");
  CRef d = host::AddNull(c1, "D");
  CRef r = MakeChain(n, 1, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R", "B1", "E"}});
  CRef x = host::AddNull(host::Bones(r)[0], "X");
  CRef k = host::AddNull(host::SceneRoot(), "K");

  ASSERT_TRUE(host::RunScript("DeleteObj \"B:N\"").GetCode().Succeeded());

  for (const CRef& o : {n, c1, d, r, x}) EXPECT_FALSE(o.IsValid());
  EXPECT_EQ(host::Descendants(host::SceneRoot()), (std::vector<CRef>{k}));
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "D")), "D");
  EXPECT_GE(JournalIndex("Delete N (branch)"), 0);
}

TEST_F(SceneTest, DeletingAChainElementsBranchTakesTheChainWithAllItsElementsBranches) {
  //   Scene_Root
  //   '- P
  //      |- R ---- B1 ---- B2      (E a child of R)
  //      |  |- Z   '- X
  //      |  '- E
  //      |     '- Y
  //      '- K
  CRef p = host::AddNull(host::SceneRoot(), "P");
  CRef r = MakeChain(p, 2, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R", "B1", "B2", "E"}});
  CRef z = host::AddNull(r, "Z");
  CRef x = host::AddNull(host::Bones(r)[0], "X");
  CRef y = host::AddNull(host::Effector(r), "Y");
  CRef k = host::AddNull(p, "K");

  ASSERT_TRUE(host::RunScript("DeleteObj \"B:B2\"").GetCode().Succeeded());

  for (const CRef& o : {r, z, x, y}) EXPECT_FALSE(o.IsValid());
  EXPECT_EQ(host::Descendants(host::SceneRoot()), (std::vector<CRef>{p, k}));
}

}  // namespace
}  // namespace orvane_test
