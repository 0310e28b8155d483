// The stand-in's registry: references and their invalidation, calls on
// invalid or mistyped wrappers, and ids across scenes.
#include "SceneHelpers.h"

namespace orvane_test {
namespace {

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

}  // namespace
}  // namespace orvane_test
