// The hierarchy: FindChildren, CRefArray filters and AddChild's rules.
#include "SceneHelpers.h"

namespace orvane_test {
namespace {

// ---------------------------------------------------------------- hierarchy

//   Scene_Root
//   |- A            (null)
//   |  |- A1        (null)
//   |  |  '- M1     (polymsh)
//   |  '- M2        (polymsh)
//   |- Rig          (model)
//   |  '- B         (null)
//   |     '- R      (chain root: bone, then eff)
//   '- C            (null)
struct Tree {
  CRef a, a1, m1, m2, rig, b, r, bone, eff, c;
  Tree() {
    CRef top = host::SceneRoot();
    a = host::AddNull(top, "A");
    a1 = host::AddNull(a, "A1");
    m1 = MakeTube(a1, "M1", 0, 1, 2);
    m2 = MakeTube(a, "M2", 0, 1, 2);
    rig = host::AddModel(top, "Rig");
    b = host::AddNull(rig, "B");
    r = MakeChain(b, 1, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R"}});
    bone = host::Bones(r)[0];
    eff = host::Effector(r);
    c = host::AddNull(top, "C");
  }
};

TEST_F(SceneTest, FindChildrenWalksDepthFirstAndFiltersByNameTypeAndFamily) {
  Tree t;
  using namespace XSI;
  using Names = std::vector<std::string>;
  struct Case {
    const char* rule;
    CRef from;
    const wchar_t* name;
    const wchar_t* type;
    CStringArray families;
    bool recursive;
    Names expected;
  };
  const Names all{"A", "A1", "M1", "M2", "Rig", "B", "R", "bone", "eff", "C"};
  const Case cases[] = {
      // Everything, a parent before its children, children in order, into models.
      {"all", host::SceneRoot(), L"", L"", {}, true, all},
      // Not recursive: the direct children.
      {"direct", host::SceneRoot(), L"", L"", {}, false, {"A", "Rig", "C"}},
      // Below another object only.
      {"below A", t.a, L"", L"", {}, true, {"A1", "M1", "M2"}},
      // By name, found inside a model.
      {"name", host::SceneRoot(), L"B", L"", {}, true, {"B"}},
      // A name deeper than the direct children is not found without recursion.
      {"name, direct", host::SceneRoot(), L"A1", L"", {}, false, {}},
      // By type.
      {"type polymsh", host::SceneRoot(), L"", siPolyMeshType, {}, true, {"M1", "M2"}},
      {"type model", host::SceneRoot(), L"", siModelType, {}, true, {"Rig"}},
      // By family; an empty entry is ignored.
      {"mesh family", host::SceneRoot(), L"", L"", Families({siMeshFamily}), true, {"M1", "M2"}},
      {"chain family and an empty entry",
       host::SceneRoot(),
       L"",
       L"",
       Families({L"", siChainElementFamily}),
       true,
       {"R", "bone", "eff"}},
      // Any of several families.
      {"null or model",
       host::SceneRoot(),
       L"",
       L"",
       Families({siNullPrimitiveFamily, siModelFamily}),
       true,
       {"A", "A1", "Rig", "B", "C"}},
      // Every 3D object is in the 3D-object family.
      {"3D family", host::SceneRoot(), L"", L"", Families({si3DObjectFamily}), true, all},
      // A list without a non-empty entry matches all.
      {"only empty entries", host::SceneRoot(), L"", L"", Families({L"", L""}), true, all},
      // Name, type and families must all match.
      {"all must match", host::SceneRoot(), L"bone", L"", Families({siMeshFamily}), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(NamesOf(X3DObject(c.from).FindChildren(c.name, c.type, c.families, c.recursive)),
              c.expected);
  }
  EXPECT_EQ(NamesOf(X3DObject(host::SceneRoot()).GetChildren()), (Names{"A", "Rig", "C"}));
  EXPECT_EQ(NamesOf(X3DObject(t.r).GetChildren()), (Names{"bone", "eff"}));
  EXPECT_EQ(X3DObject(t.m1).GetParent(), t.a1);
  EXPECT_EQ(X3DObject(t.b).GetParent(), t.rig);
  EXPECT_EQ(X3DObject(host::SceneRoot()).GetParent(), CRef());
}

TEST_F(SceneTest, FilterKeepsValidMatchingEntriesInOrderAndGetItemFindsTheFirstByName) {
  Tree t;
  CRef gone = host::AddNull(host::SceneRoot(), "Gone");
  ASSERT_TRUE(Delete("Gone"));
  const CRefArray list = Array({t.a, t.m1, gone, t.rig, CRef(), t.b, t.r, t.b});
  using namespace XSI;
  using Names = std::vector<std::string>;
  struct Case {
    const char* rule;
    const wchar_t* type;
    CStringArray families;
    const wchar_t* path;
    Names expected;
  };
  const Case cases[] = {
      // Nothing asked: the valid entries, repeats kept.
      {"all", L"", {}, L"", {"A", "M1", "Rig", "B", "R", "B"}},
      // By type.
      {"type", siNullPrimType, {}, L"", {"A", "B", "B"}},
      // By family, an empty entry ignored.
      {"family", L"", Families({L"", siChainElementFamily}), L"", {"R"}},
      // A path keeps the object of that full name and those below it.
      {"path", L"", {}, L"Rig", {"Rig", "B", "R", "B"}},
      // A path is a whole part of the full name, not a prefix of it.
      {"partial path", L"", {}, L"Ri", {}},
      // Full names follow models, not parents: M1 lies outside "A".
      {"path of a null", L"", {}, L"A", {"A"}},
      // All three together.
      {"type and path", siNullPrimType, Families({si3DObjectFamily}), L"Rig", {"B", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(NamesOf(list.Filter(c.type, c.families, c.path)), c.expected);
  }
  EXPECT_EQ(list.GetItem(L"B"), t.b);
  EXPECT_EQ(list.GetItem(L"R"), t.r);
  EXPECT_EQ(list.GetItem(L"Gone"), CRef());
  EXPECT_EQ(list.GetItem(L"Rig.B"), CRef());  // a name, not a full name
}

// ---------------------------------------------------------------- AddChild

//   Scene_Root
//   |- P             (null: moved, rotated, non-uniformly scaled)
//   |  '- Q          (null, posed)
//   |- R --- B1 --- B2      (chain; E a child of R)
//   |  '- E
//   '- S --- C1             (another chain; F a child of S)
//      '- F
struct Rig {
  CRef p, q, r, b1, b2, e, s, c1, f, gone, empty, sceneRoot;
  Rig() {
    sceneRoot = host::SceneRoot();
    p = host::AddNull(sceneRoot, "P", host::MakePose({1, 2, 3}, {10, 20, 30}, {1, 2, 0.5}));
    q = host::AddNull(p, "Q", host::MakePose({4, 0, 1}, {0, 45, 0}));
    r = MakeChain(sceneRoot, 2, Vector3d(0, 5, 0),
                  {false, Vector3d::UnitZ(), {"R", "B1", "B2", "E"}});
    b1 = host::Bones(r)[0];
    b2 = host::Bones(r)[1];
    e = host::Effector(r);
    s = MakeChain(sceneRoot, 1, Vector3d(0, -5, 0), {false, Vector3d::UnitZ(), {"S", "C1", "F"}});
    c1 = host::Bones(s)[0];
    f = host::Effector(s);
    gone = host::AddNull(sceneRoot, "Gone");
    host::RunScript("DeleteObj \"Gone\"");
  }
};

TEST_F(SceneTest, AddChildFollowsItsRulesAndKeepsEveryGlobalPose) {
  struct Case {
    const char* rule;
    CRef Rig::*parent;
    CRef Rig::*child;
    bool accepted;
  };
  const Case cases[] = {
      // An empty entry is refused.
      {"empty", &Rig::p, &Rig::empty, false},
      // A deleted entry is refused.
      {"invalid", &Rig::p, &Rig::gone, false},
      // An object can't go under its own child.
      {"cycle", &Rig::q, &Rig::p, false},
      // Nor under itself.
      {"self", &Rig::p, &Rig::p, false},
      // The scene root is nobody's child.
      {"scene root", &Rig::p, &Rig::sceneRoot, false},
      // A chain bone stays in its chain, under a foreign parent...
      {"bone under a null", &Rig::p, &Rig::b1, false},
      // ...and under an element of its own chain.
      {"bone under its root", &Rig::r, &Rig::b2, false},
      // An effector under a foreign parent is refused.
      {"effector under a null", &Rig::q, &Rig::e, false},
      // An element of another chain is a foreign parent too.
      {"effector under another chain", &Rig::c1, &Rig::e, false},
      // An effector may go under an element of its own chain.
      {"effector under its last bone", &Rig::b2, &Rig::e, true},
      {"effector under its root", &Rig::r, &Rig::e, true},
      // A null may go under a chain bone.
      {"null under a bone", &Rig::b1, &Rig::q, true},
      // A null may go under the scene root.
      {"null to the top", &Rig::sceneRoot, &Rig::q, true},
      // A chain root takes its chain with it.
      {"chain root under a null", &Rig::q, &Rig::s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    Rig rig;
    std::vector<CRef> everything = host::Descendants(host::SceneRoot());
    std::vector<CRef> parents;
    std::vector<Pose> globals;
    for (const CRef& o : everything) {
      parents.push_back(host::Parent(o));
      globals.push_back(host::Global(o));
    }
    std::vector<CRef> bones = host::Bones(rig.r);

    XSI::CStatus status = XSI::X3DObject(rig.*c.parent).AddChild(Array({rig.*c.child}));

    EXPECT_EQ(status.Succeeded(), c.accepted);
    for (size_t i = 0; i < everything.size(); ++i) {
      SCOPED_TRACE(host::FullName(everything[i]));
      bool moved = c.accepted && everything[i] == rig.*c.child;
      EXPECT_EQ(host::Parent(everything[i]), moved ? rig.*c.parent : parents[i]);
      EXPECT_TRUE(PosesNear(globals[i], host::Global(everything[i]), 1e-12));
    }
    EXPECT_EQ(host::Bones(rig.r), bones);
    EXPECT_EQ(host::Effector(rig.r), rig.e);
  }
}

TEST_F(SceneTest, AddChildRefusesABoneAndKeepsTheChainWhole) {
  Rig rig;
  CRef n1 = host::AddNull(host::SceneRoot(), "N1", host::MakePose({0, 0, 7}, {0, 0, 33}));
  CRef n2 = host::AddNull(host::SceneRoot(), "N2");
  Pose n1Global = host::Global(n1);
  host::ClearJournal();

  XSI::CStatus status = XSI::X3DObject(rig.p).AddChild(Array({n1, rig.b1, rig.e, n2}));

  EXPECT_FALSE(status.Succeeded());
  // The others move, in the order given.
  EXPECT_EQ(NamesOf(host::Children(rig.p)), (std::vector<std::string>{"Q", "N1", "N2"}));
  EXPECT_TRUE(PosesNear(n1Global, host::Global(n1), 1e-12));
  EXPECT_EQ(host::Parent(rig.b1), rig.r);
  EXPECT_EQ(host::Parent(rig.e), rig.r);
  EXPECT_EQ(host::Bones(rig.r), (std::vector<CRef>{rig.b1, rig.b2}));
  EXPECT_EQ(host::Journal(), (std::vector<std::string>{
                                 "AddChild P N1",
                                 "AddChild P B1 refused: a chain bone stays in its chain",
                                 "AddChild P E refused: an effector stays under an element of "
                                 "its own chain",
                                 "AddChild P N2",
                             }));
}

TEST_F(SceneTest, AnInjectedAddChildFaultFailsTheWholeCallAndMovesNothing) {
  CRef p = host::AddNull(host::SceneRoot(), "P");
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  host::FailCall(host::Operation::AddChild, 2);
  EXPECT_TRUE(XSI::X3DObject(p).AddChild(Array({a})).Succeeded());
  EXPECT_FALSE(XSI::X3DObject(p).AddChild(Array({b})).Succeeded());
  EXPECT_EQ(host::Parent(b), host::SceneRoot());
  EXPECT_GE(JournalIndex("AddChild P failed (injected)"), 0);
  EXPECT_TRUE(XSI::X3DObject(p).AddChild(Array({b})).Succeeded());
  EXPECT_EQ(host::Children(p), (std::vector<CRef>{a, b}));
}

// The cycle check answers from whichever side is smaller (the walk up from
// the new parent or the child's own subtree), so every shape must be right:
// the new parent at the bottom of a deep branch, after siblings, at the end
// of the subtree, or in another branch as deep.
//   Scene_Root
//   |- T
//   |  |- A --- A1 --- ... --- A8   (each the child of the one before)
//   |  |- B
//   |  |  |- B1
//   |  |  '- B2 --- B21
//   |  '- C
//   '- D --- D1 --- ... --- D8
TEST_F(SceneTest, AddChildRefusesEveryCycleWhateverTheTreesShape) {
  struct Case {
    const char* parent;
    const char* child;
    bool accepted;
  };
  const Case cases[] = {
      // parent   child  accepted
      {"A8", "T", false},   // at the bottom of the first branch
      {"B21", "T", false},  // after a sibling branch, below siblings
      {"C", "T", false},    // the subtree's last object
      {"B1", "B", false},   // a direct child
      {"B21", "B", false},  // the subtree's last object, two down
      {"T", "T", false},    // itself
      {"C", "B", true},     // a sibling
      {"A8", "B", true},    // deep in a sibling's branch
      {"D8", "T", true},    // as deep, in another branch
      {"B21", "A", true},   // a deep subtree under a shallow cousin
      {"T", "D8", true},    // a leaf under a shallow object
      {"Scene_Root", "A8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.child) + " under " + c.parent);
    host::ResetScene();
    const CRef t = host::AddNull(host::SceneRoot(), "T");
    CRef a = host::AddNull(t, "A");
    const CRef b = host::AddNull(t, "B");
    host::AddNull(b, "B1");
    host::AddNull(host::AddNull(b, "B2"), "B21");
    host::AddNull(t, "C");
    CRef d = host::AddNull(host::SceneRoot(), "D");
    for (int i = 1; i <= 8; ++i) {
      a = host::AddNull(a, "A" + std::to_string(i));
      d = host::AddNull(d, "D" + std::to_string(i));
    }
    const std::vector<CRef> everything = host::Descendants(host::SceneRoot());
    std::vector<CRef> parents;
    for (const CRef& o : everything) parents.push_back(host::Parent(o));
    const CRef parent = host::Find(c.parent);
    const CRef child = host::Find(c.child);
    ASSERT_TRUE(parent.IsValid() && child.IsValid());

    EXPECT_EQ(XSI::X3DObject(parent).AddChild(Array({child})).Succeeded(), c.accepted);

    for (size_t i = 0; i < everything.size(); ++i) {
      SCOPED_TRACE(host::FullName(everything[i]));
      const bool moved = c.accepted && everything[i] == child;
      EXPECT_EQ(host::Parent(everything[i]), moved ? parent : parents[i]);
    }
    if (!c.accepted) {
      EXPECT_GE(JournalIndex(std::string("AddChild ") + c.parent + " " + c.child +
                             " refused: would make a cycle"),
                0);
    }
  }
}

}  // namespace
}  // namespace orvane_test
