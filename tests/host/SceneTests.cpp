// The stand-in's scene: references and invalidation, class ids, names and
// full names, hierarchy and look-ups, re-parenting and deletion.
#include <iterator>
#include <set>

#include "Fixtures.h"

namespace orvane_test {
namespace {

using XSI::CRefArray;
using XSI::CString;
using XSI::CStringArray;

class SceneTest : public HostTest {};

std::vector<std::string> NamesOf(const CRefArray& refs) {
  std::vector<std::string> out;
  for (long i = 0; i < refs.GetCount(); ++i) {
    out.push_back(host::Exists(refs[i]) ? host::Name(refs[i]) : "<invalid>");
  }
  return out;
}

std::vector<std::string> NamesOf(const std::vector<CRef>& refs) {
  CRefArray array;
  for (const CRef& r : refs) array.Add(r);
  return NamesOf(array);
}

CStringArray Families(std::initializer_list<const wchar_t*> names) {
  CStringArray out;
  for (const wchar_t* n : names) out.Add(n);
  return out;
}

CRefArray Array(std::initializer_list<CRef> refs) {
  CRefArray out;
  for (const CRef& r : refs) out.Add(r);
  return out;
}

bool Delete(const std::string& name) {
  return host::RunScript("DeleteObj \"" + name + "\"").GetCode().Succeeded();
}

std::string NameOf(const XSI::SIObject& object) { return host::ToUtf8(object.GetName()); }

// ---------------------------------------------------------------- references

TEST_F(SceneTest, AReferenceIsAnIdentityThatDeletionInvalidatesEverywhere) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(CRef(), CRef());
  EXPECT_FALSE(CRef().IsValid());

  XSI::X3DObject object(a);
  XSI::Null null(copy);
  ASSERT_TRUE(object.IsValid() && null.IsValid());
  ASSERT_TRUE(Delete("A"));

  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(copy.IsValid());
  EXPECT_FALSE(object.IsValid());
  EXPECT_FALSE(null.IsValid());
  EXPECT_EQ(a.GetClassID(), XSI::siUnknownClassID);
  EXPECT_TRUE(a.GetAsText().IsEmpty());
  EXPECT_TRUE(b.IsValid());
}

TEST_F(SceneTest, CallsOnAnInvalidOrMistypedWrapperFailAndChangeNothing) {
  CRef n = host::AddNull(host::SceneRoot(), "N", host::MakePose({1, 2, 3}));
  CRef gone = host::AddNull(host::SceneRoot(), "Gone");
  ASSERT_TRUE(Delete("Gone"));
  host::ClearJournal();

  XSI::X3DObject dead(gone);
  EXPECT_FALSE(dead.PutName(L"X").Succeeded());
  EXPECT_TRUE(dead.GetName().IsEmpty());
  EXPECT_TRUE(dead.GetFullName().IsEmpty());
  EXPECT_TRUE(dead.GetType().IsEmpty());
  EXPECT_EQ(dead.GetParent(), CRef());
  EXPECT_EQ(dead.GetChildren().GetCount(), 0);
  EXPECT_EQ(dead.FindChildren(L"", L"", CStringArray()).GetCount(), 0);
  EXPECT_FALSE(dead.AddChild(Array({n})).Succeeded());
  EXPECT_FALSE(
      dead.GetKinematics().GetGlobal().PutTransform(XSI::MATH::CTransformation()).Succeeded());
  EXPECT_FALSE(dead.PutParameterValue(L"muteikop", XSI::CValue(true)).Succeeded());
  EXPECT_TRUE(dead.GetParameterValue(L"muteikop").IsEmpty());
  EXPECT_FALSE(dead.GetSelected(XSI::siNode));

  // A null is no chain root, no mesh and no envelope.
  XSI::ChainRoot notARoot(n);
  XSI::ChainBone bone;
  EXPECT_FALSE(notARoot.IsValid());
  EXPECT_EQ(notARoot.GetBones().GetCount(), 0);
  EXPECT_FALSE(
      notARoot.AddBone(XSI::MATH::CVector3(5, 0, 0), XSI::siChainBone2D, L"", bone).Succeeded());
  EXPECT_FALSE(bone.IsValid());
  XSI::Envelope envelope;
  EXPECT_FALSE(
      XSI::SceneItem(n).ApplyEnvelope(Array({n}), XSI::siNode, XSI::siNode, envelope).Succeeded());
  XSI::Envelope notAnEnvelope(n);
  EXPECT_EQ(notAnEnvelope.GetDeformers().GetCount(), 0);
  EXPECT_EQ(notAnEnvelope.GetWeights().GetArray().GetCount(), 0);
  EXPECT_FALSE(notAnEnvelope.GetWeights().PutArray(XSI::CDoubleArray()).Succeeded());
  EXPECT_FALSE(XSI::Model(n).IsValid());

  EXPECT_TRUE(host::Journal().empty());
  EXPECT_EQ(host::Name(n), "N");
  EXPECT_EQ(host::Children(n).size(), 0u);
  EXPECT_TRUE(PosesNear(host::MakePose({1, 2, 3}), host::Global(n)));
}

TEST_F(SceneTest, IdsAreNeverReusedAcrossAResetOfTheScene) {
  CRef oldRoot = host::SceneRoot();
  CRef old = host::AddNull(oldRoot, "N");
  host::ResetScene();
  CRef fresh = host::AddNull(host::SceneRoot(), "N");
  EXPECT_FALSE(old.IsValid());
  EXPECT_FALSE(oldRoot.IsValid());
  EXPECT_NE(fresh, old);
  EXPECT_NE(host::SceneRoot(), oldRoot);
  EXPECT_EQ(host::Find("N"), fresh);
}

TEST_F(SceneTest, EveryKindHasItsOwnClassAndTheClassTreeDecidesIsA) {
  CRef model = host::AddModel(host::SceneRoot(), "Rig");
  CRef null = host::AddNull(host::SceneRoot(), "N");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 2);
  CRef root = MakeChain(host::SceneRoot(), 1);
  CRef bone = host::Bones(root)[0];
  CRef effector = host::Effector(root);
  CRef property = XSI::SceneItem(bone).GetProperties().GetItem(L"Kinematic Chain");
  CRef joint = XSI::ChainBone(bone).GetJoint().GetRef();
  CRef envelope = host::ApplyEnvelope(mesh, {bone});

  using namespace XSI;
  struct Case {
    const char* rule;
    CRef ref;
    siClassID cls;
    std::vector<siClassID> isA, isNot;
  };
  const Case cases[] = {
      // The scene root is a model.
      {"scene root", host::SceneRoot(), siModelID, {siX3DObjectID}, {siNullID}},
      // A model is a 3D object.
      {"model", model, siModelID, {siX3DObjectID, siSceneItemID}, {siChainElementID}},
      // A null is a 3D object, a scene item, a project item, an object.
      {"null",
       null,
       siNullID,
       {siX3DObjectID, siSceneItemID, siProjectItemID, siSIObjectID},
       {siChainElementID, siModelID}},
      // A mesh is a 3D object.
      {"mesh", mesh, siPolygonMeshID, {siX3DObjectID}, {siNullID}},
      // A chain root is a chain element, not a bone.
      {"chain root", root, siChainRootID, {siChainElementID, siX3DObjectID}, {siChainBoneID}},
      // A chain bone is 77 and a chain element.
      {"chain bone", bone, siChainBoneID, {siChainElementID, siX3DObjectID}, {siChainRootID}},
      // An effector is a chain element.
      {"effector", effector, siChainEffectorID, {siChainElementID}, {siChainBoneID}},
      // A property is a project item, no 3D object.
      {"property", property, siPropertyID, {siProjectItemID}, {siX3DObjectID}},
      // A joint is a project item.
      {"joint", joint, siJointID, {siProjectItemID}, {siX3DObjectID}},
      // An envelope is a project item.
      {"envelope", envelope, siEnvelopeID, {siProjectItemID}, {siX3DObjectID}},
  };
  std::set<siClassID> distinct;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.ref.GetClassID(), c.cls);
    for (siClassID base : c.isA) EXPECT_TRUE(CBase(c.ref).IsA(base)) << base;
    for (siClassID other : c.isNot) EXPECT_FALSE(CBase(c.ref).IsA(other)) << other;
    distinct.insert(c.cls);
  }
  EXPECT_EQ(distinct.size(), std::size(cases) - 1);  // the scene root shares the model's class
  EXPECT_EQ(host::TypeOf(model), "#model");
  EXPECT_EQ(host::TypeOf(null), "null");
  EXPECT_EQ(host::TypeOf(mesh), "polymsh");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(root).GetType()), "root");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(bone).GetType()), "bone");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(effector).GetType()), "eff");
}

// ---------------------------------------------------------------- names

TEST_F(SceneTest, DefaultNamesTakeTheSmallestFreeNumber) {
  XSI::X3DObject scene(host::SceneRoot());
  XSI::ChainRoot first, second;
  ASSERT_TRUE(
      scene.Add2DChain({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, XSI::si2DChainAlignNormal, L"", first)
          .Succeeded());
  ASSERT_TRUE(scene.Add3DChain({0, 1, 0}, {1, 1, 0}, {0, 0, 1}, L"", second).Succeeded());
  EXPECT_EQ(NamesOf(host::Descendants(host::SceneRoot())),
            (std::vector<std::string>{"root", "bone", "eff", "root1", "bone1", "eff1"}));

  CRef n0 = host::AddNull(host::SceneRoot(), "");
  CRef n1 = host::AddNull(host::SceneRoot(), "");
  CRef n2 = host::AddNull(host::SceneRoot(), "");
  EXPECT_EQ(NamesOf({n0, n1, n2}), (std::vector<std::string>{"null", "null1", "null2"}));
  EXPECT_EQ(host::Name(MakeTube(host::SceneRoot(), "", 0, 1, 2)), "polymsh");
  EXPECT_EQ(host::Name(MakeTube(host::SceneRoot(), "", 0, 1, 2)), "polymsh1");
  EXPECT_EQ(host::Name(host::AddModel(host::SceneRoot(), "")), "Model");

  // A deleted name is free again: the smallest free number comes back first.
  ASSERT_TRUE(Delete("null2"));
  ASSERT_TRUE(Delete("null1"));
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null1");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null2");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null3");
  ASSERT_TRUE(Delete("null"));
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null");
  // An asked-for name that is taken is numbered the same way.
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "null")), "null4");
}

TEST_F(SceneTest, NamesAreUniquePerModelAndFullNamesRunThroughTheModels) {
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  CRef inner = host::AddModel(rig, "Inner");
  CRef top = host::AddNull(host::SceneRoot(), "Arm");
  CRef inRig = host::AddNull(rig, "Arm");
  CRef again = host::AddNull(rig, "Arm");
  CRef deep = host::AddNull(inner, "Arm");
  CRef below = host::AddNull(inRig, "Hand");  // a null's children share its model

  EXPECT_EQ(NamesOf({top, inRig, again, deep}),
            (std::vector<std::string>{"Arm", "Arm", "Arm1", "Arm"}));
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(top).GetFullName()), "Arm");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(inRig).GetFullName()), "Rig.Arm");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(deep).GetFullName()), "Rig.Inner.Arm");
  EXPECT_EQ(host::ToUtf8(below.GetAsText()), "Rig.Hand");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(host::SceneRoot()).GetFullName()), "Scene_Root");
  EXPECT_EQ(host::ToUtf8(XSI::Application().GetActiveSceneRoot().GetName()), "Scene_Root");

  // Look-up by full name, from the outermost model below the scene root.
  EXPECT_EQ(host::Find("Arm"), top);
  EXPECT_EQ(host::Find("Rig.Arm"), inRig);
  EXPECT_EQ(host::Find("Rig.Arm1"), again);
  EXPECT_EQ(host::Find("Rig.Inner.Arm"), deep);
  EXPECT_EQ(host::Find("Rig.Hand"), below);
  EXPECT_EQ(host::Find("Rig"), rig);
  EXPECT_EQ(host::Find("Scene_Root"), host::SceneRoot());
  EXPECT_EQ(host::Find("Inner.Arm"), CRef());
  EXPECT_EQ(host::Find("Rig.Arm.Hand"), CRef());
  EXPECT_EQ(host::Find("Rig.Nope"), CRef());
  EXPECT_EQ(host::Find(""), CRef());

  // A property's full name is its owner's and its own.
  CRef chain = MakeChain(rig, 1);
  CRef property = XSI::SceneItem(host::Bones(chain)[0]).GetProperties()[0];
  EXPECT_EQ(host::FullName(property), "Rig.bone.Kinematic Chain");
  EXPECT_EQ(host::Find("Rig.bone.Kinematic Chain"), property);
}

TEST_F(SceneTest, PutNameWithATakenNameGivesTheNextNumberedForm) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef c = host::AddNull(host::SceneRoot(), "C");
  XSI::SIObject bObject(b), cObject(c);

  EXPECT_TRUE(bObject.PutName(L"A").Succeeded());
  EXPECT_TRUE(cObject.PutName(L"A").Succeeded());
  EXPECT_EQ(NamesOf({a, b, c}), (std::vector<std::string>{"A", "A1", "A2"}));
  EXPECT_GE(JournalIndex("PutName B -> A1"), 0);
  // An object keeps its own name when given it again.
  EXPECT_TRUE(XSI::SIObject(a).PutName(L"A").Succeeded());
  EXPECT_EQ(host::Name(a), "A");
  // Renaming frees the old name.
  EXPECT_TRUE(bObject.PutName(L"Q").Succeeded());
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "A")), "A1");
  EXPECT_EQ(host::Find("Q"), b);
}

TEST_F(SceneTest, RenamingAfterTheOldObjectIsDeletedTakesItsName) {
  CRef old = MakeChain(host::SceneRoot(), 1, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R"}});
  CRef fresh = MakeChain(host::SceneRoot(), 1, Vector3d(0, 1, 0));
  XSI::SIObject freshRoot(fresh);
  ASSERT_TRUE(freshRoot.PutName(L"R").Succeeded());
  EXPECT_EQ(NameOf(freshRoot), "R1");  // read, then rename while the old one lives
  ASSERT_TRUE(Delete("R"));
  EXPECT_LT(JournalIndex("GetName R1"), JournalIndex("Delete R"));  // reads are journaled too
  EXPECT_FALSE(old.IsValid());
  ASSERT_TRUE(freshRoot.PutName(L"R").Succeeded());
  EXPECT_EQ(NameOf(freshRoot), "R");
  EXPECT_LT(JournalIndex("Delete R"), JournalIndex("PutName R1 -> R"));
}

TEST_F(SceneTest, NamesLoseDotsAndControlCharactersAndKeepEverythingElse) {
  struct Case {
    const char* rule;
    std::string asked, kept;
  };
  const Case cases[] = {
      // The separator of full names becomes '_'.
      {"dot", "Arm.L", "Arm_L"},
      // A tab, a line break and DEL are control characters.
      {"tab", "a\tb", "a_b"},
      {"line break", "a\nb\r", "a_b_"},
      {"delete", "a\x7f", "a_"},
      // Double quotes, blanks and ':' are kept, so quoting in scripts is exercised.
      {"quotes, blanks and colons", "say \"hi\": now", "say \"hi\": now"},
      // Other characters are kept as they are.
      {"non-ASCII", "\xc3\xa9paule-1 #2", "\xc3\xa9paule-1 #2"},
  };
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    CRef created = host::AddNull(rig, c.asked);
    EXPECT_EQ(host::Name(created), c.kept);
    EXPECT_EQ(host::Find("Rig." + c.kept), created);
    CRef renamed = host::AddNull(host::SceneRoot(), "x");
    ASSERT_TRUE(XSI::SIObject(renamed).PutName(host::FromUtf8(c.asked)).Succeeded());
    EXPECT_EQ(host::Name(renamed), c.kept);
    EXPECT_EQ(host::FullName(renamed), c.kept);
  }
}

TEST_F(SceneTest, NamesFollowAnObjectIntoTheModelItMovesInto) {
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  CRef taken = host::AddNull(rig, "Arm");
  CRef arm = host::AddNull(host::SceneRoot(), "Arm");
  CRef hand = host::AddNull(arm, "Hand");
  ASSERT_TRUE(XSI::X3DObject(rig).AddChild(Array({arm})).Succeeded());
  EXPECT_EQ(host::FullName(taken), "Rig.Arm");
  EXPECT_EQ(host::FullName(arm), "Rig.Arm1");
  EXPECT_EQ(host::FullName(hand), "Rig.Hand");
  // The names it held in the scene root's namespace are free again.
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "Arm")), "Arm");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "Hand")), "Hand");
}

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
