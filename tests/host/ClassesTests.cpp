// Class ids, the class tree, type names and families of every kind.
#include <iterator>
#include <set>

#include "SceneHelpers.h"

namespace orvane_test {
namespace {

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

}  // namespace
}  // namespace orvane_test
