// Kinematic chains through the SDK face: creation, bone frames, AddBone,
// joints, the "Kinematic Chain" property, the IK hold and faults.
#include <functional>

#include "Fixtures.h"

namespace orvane_test {
namespace {

using XSI::MATH::CVector3;

class ChainTest : public HostTest {};

CVector3 V(const Vector3d& v) { return CVector3(v.x(), v.y(), v.z()); }

// Returns the root by value and reports the status only when a pointer is given. The root starts
// as an empty wrapper, so a refused call leaves it invalid unless the host fills it. The empty
// name leaves the naming to the host, and the tests then look for "root", "bone" and "eff".
XSI::ChainRoot Add2D(const CRef& parent, const Vector3d& start, const Vector3d& end,
                     const Vector3d& normal = Vector3d::UnitZ(), XSI::CStatus* status = nullptr) {
  XSI::ChainRoot root;
  XSI::CStatus s = XSI::X3DObject(parent).Add2DChain(V(start), V(end), V(normal),
                                                     XSI::si2DChainAlignNormal, L"", root);
  if (status) *status = s;
  return root;
}

// Same contract as Add2D, but the normal is fixed to Z, so a test that varies the roll has to use
// Add2D.
XSI::ChainRoot Add3D(const CRef& parent, const Vector3d& start, const Vector3d& end,
                     XSI::CStatus* status = nullptr) {
  XSI::ChainRoot root;
  XSI::CStatus s =
      XSI::X3DObject(parent).Add3DChain(V(start), V(end), V(Vector3d::UnitZ()), L"", root);
  if (status) *status = s;
  return root;
}

// Passes siChainBone2D whatever the chain is, 3D chains included. Only the end is given, because
// the new bone starts at the chain's present tip. On failure the returned bone is expected to be
// invalid.
XSI::ChainBone AddBone(XSI::ChainRoot& root, const Vector3d& end, XSI::CStatus* status = nullptr) {
  XSI::ChainBone bone;
  XSI::CStatus s = root.AddBone(V(end), XSI::siChainBone2D, L"", bone);
  if (status) *status = s;
  return bone;
}

// Global, not local: the tests compare it directly with the global points they handed to the chain
// calls.
Vector3d Position(const CRef& ref) { return host::Global(ref).translation(); }

// Joins the names with single spaces in the order host::Descendants lists them, so one string
// checks names and order together. An object without descendants gives an empty string.
std::string NamesBelow(const CRef& ref) {
  std::string out;
  for (const CRef& o : host::Descendants(ref)) out += (out.empty() ? "" : " ") + host::Name(o);
  return out;
}

// Compares the distance between the points, not each coordinate. A NaN coordinate makes the
// comparison false, so it counts as not near.
bool Near(const Vector3d& a, const Vector3d& b, double tolerance = 1e-9) {
  return (a - b).norm() <= tolerance;
}

// Writes "muteikop" on the given bone's own property. The chain reacts only when that bone is its
// first one. A failed ASSERT_TRUE leaves this helper only; the calling test goes on with the
// failure recorded.
void Mute(const CRef& bone, bool muted) {
  XSI::Property kinematicChain(XSI::SceneItem(bone).GetProperties().GetItem(L"Kinematic Chain"));
  ASSERT_TRUE(kinematicChain.PutParameterValue(L"muteikop", XSI::CValue(muted)).Succeeded());
}

// The rotation is multiplied on the right, so the object turns about its own Z axis. The added
// pose has no translation, so the object's origin stays in place: a turned bone keeps its start
// and swings its tip.
void Turn(const CRef& ref, double degrees) {
  Pose g = host::Global(ref) * host::MakePose(Vector3d::Zero(), Vector3d(0, 0, degrees));
  ASSERT_TRUE(XSI::X3DObject(ref)
                  .GetKinematics()
                  .GetGlobal()
                  .PutTransform(host::ToTransformation(g))
                  .Succeeded());
}

// The parent is moved, turned and scaled so that global and local coordinates differ. Start
// (1,1,0) and end (4,5,0) must come back unchanged as global positions, which shows that the chain
// call takes its points in global space.
TEST_F(ChainTest, AddingAChainCreatesARootABoneAndAnEffectorUnderTheParent) {
  const Pose parentPose = host::MakePose({1, 2, 3}, {0, 0, 30}, {2, 1, 0.5});
  CRef parent = host::AddNull(host::SceneRoot(), "P", parentPose);
  const Vector3d start(1, 1, 0), end(4, 5, 0);
  XSI::CStatus status;
  XSI::ChainRoot root = Add2D(parent, start, end, Vector3d::UnitZ(), &status);
  ASSERT_TRUE(status.Succeeded());
  ASSERT_TRUE(root.IsValid());

  XSI::CRefArray bones = root.GetBones();
  ASSERT_EQ(bones.GetCount(), 1);
  CRef bone = bones[0];
  CRef effector = root.GetEffector().GetRef();
  EXPECT_EQ(host::Parent(root.GetRef()), parent);
  // The order matters: the bone comes first and the effector second, both directly under the root.
  EXPECT_EQ(host::Children(root.GetRef()), (std::vector<CRef>{bone, effector}));
  EXPECT_EQ(host::Children(parent), (std::vector<CRef>{root.GetRef()}));
  EXPECT_EQ(bone.GetClassID(), XSI::siChainBoneID);
  EXPECT_EQ(effector.GetClassID(), XSI::siChainEffectorID);
  EXPECT_TRUE(Near(start, Position(root.GetRef())));
  EXPECT_TRUE(Near(start, Position(bone)));
  EXPECT_TRUE(Near(end, Position(effector)));
  EXPECT_TRUE(Near(end, host::BoneTip(bone)));
  // The root is oriented and scaled as its parent.
  EXPECT_TRUE(host::Global(root.GetRef()).linear().isApprox(parentPose.linear(), 1e-12));
  EXPECT_FALSE(host::Is3DChain(root.GetRef()));
  EXPECT_GE(JournalIndex("Add2DChain root under P (bone, eff)"), 0);
}

// X is the bone's direction, Z is the normal without its part along X, and Y is Z cross X. For
// "slanted normal" the bone runs along X, so (1,0,1) loses its X part and leaves Z = (0,0,1) and Y
// = (0,1,0). For "rolled", Z = (0,1,0) and X = (0,0,1) give Y = (1,0,0).
TEST_F(ChainTest, ABonesFrameStartsAtItsStartWithXAlongTheBoneAndTheNormalFixingTheRoll) {
  struct Case {
    const char* rule;
    Vector3d start, end, normal;
    Vector3d x, y, z;  // the expected axes in global space
  };
  const Case cases[] = {
      // Along X with the normal Z: the frame of the parent.
      {"along X", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // Along Y: X turns to Y, the normal keeps Z.
      {"along Y", {1, 0, 0}, {1, 3, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      // The normal fixes the roll: normal Y puts Z on Y.
      {"rolled", {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      // A normal off the perpendicular is made perpendicular to the bone.
      {"slanted normal", {0, 0, 0}, {3, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case starts from an emptied scene, so references taken in an earlier case must not be
    // used after this.
    host::ResetScene();
    XSI::ChainRoot root = Add2D(host::SceneRoot(), c.start, c.end, c.normal);
    CRef bone = root.GetBones()[0];
    Pose g = host::Global(bone);
    EXPECT_TRUE(Near(c.start, g.translation()));
    EXPECT_TRUE(Near(c.x, g.linear().col(0)));
    EXPECT_TRUE(Near(c.y, g.linear().col(1)));
    EXPECT_TRUE(Near(c.z, g.linear().col(2)));
    EXPECT_DOUBLE_EQ(host::BoneLength(bone), (c.end - c.start).norm());
  }
}

// The joints run (0,0,0), (2,0,0), (2,3,0), (2,3,4), so the bones are 2, 3 and 4 long. Each new
// bone becomes a child of the one before it, while the effector stays a child of the root and only
// changes position.
TEST_F(ChainTest, AddBoneAppendsUnderTheLastBoneAndMovesTheEffectorToItsEnd) {
  XSI::ChainRoot root = Add3D(host::SceneRoot(), {0, 0, 0}, {2, 0, 0});
  XSI::CStatus status;
  XSI::ChainBone second = AddBone(root, {2, 3, 0}, &status);
  ASSERT_TRUE(status.Succeeded());
  XSI::ChainBone third = AddBone(root, {2, 3, 4});

  XSI::CRefArray bones = root.GetBones();
  ASSERT_EQ(bones.GetCount(), 3);
  EXPECT_EQ(bones[1], second.GetRef());
  EXPECT_EQ(bones[2], third.GetRef());
  EXPECT_EQ(host::Parent(bones[1]), bones[0]);
  EXPECT_EQ(host::Parent(bones[2]), bones[1]);
  EXPECT_EQ(host::Parent(root.GetEffector().GetRef()), root.GetRef());
  // GetIndex counts from 1, while the array from GetBones counts from 0.
  for (long i = 0; i < 3; ++i) EXPECT_EQ(XSI::ChainBone(bones[i]).GetIndex(), i + 1);
  EXPECT_TRUE(Near({2, 0, 0}, Position(second.GetRef())));
  EXPECT_TRUE(Near({2, 3, 4}, host::BoneTip(third.GetRef())));
  EXPECT_TRUE(Near({2, 3, 4}, Position(root.GetEffector().GetRef())));
  EXPECT_DOUBLE_EQ(host::BoneLength(second.GetRef()), 3.0);
  EXPECT_DOUBLE_EQ(host::BoneLength(third.GetRef()), 4.0);
  // The bone type is kept per bone: the first has the one Add3DChain gives it, the later ones the
  // siChainBone2D that the AddBone helper passes.
  EXPECT_EQ(host::BoneType(bones[0]), 2);
  EXPECT_EQ(host::BoneType(bones[1]), XSI::siChainBone2D);
  // The effector comes last because the nested bones are listed before the root's second child.
  EXPECT_EQ(NamesBelow(host::SceneRoot()), "root bone bone1 bone2 eff");
}

// A length of zero means that the end equals the start for a new chain, or the present tip for
// AddBone: here the tip is (2,0,0) and so is the requested end. Comparing the whole list of
// descendants would also reveal a half-built chain.
TEST_F(ChainTest, AZeroLengthBoneOrChainIsRefusedAndCreatesNothing) {
  XSI::CStatus status;
  XSI::ChainRoot none = Add2D(host::SceneRoot(), {1, 1, 1}, {1, 1, 1}, Vector3d::UnitZ(), &status);
  EXPECT_FALSE(status.Succeeded());
  EXPECT_FALSE(none.IsValid());
  Add3D(host::SceneRoot(), {1, 1, 1}, {1, 1, 1}, &status);
  EXPECT_FALSE(status.Succeeded());
  EXPECT_TRUE(host::Descendants(host::SceneRoot()).empty());

  XSI::ChainRoot root = Add2D(host::SceneRoot(), {0, 0, 0}, {2, 0, 0});
  std::vector<CRef> before = host::Descendants(host::SceneRoot());
  XSI::ChainBone bone = AddBone(root, {2, 0, 0}, &status);
  EXPECT_FALSE(status.Succeeded());
  EXPECT_FALSE(bone.IsValid());
  EXPECT_EQ(host::Descendants(host::SceneRoot()), before);
  EXPECT_EQ(root.GetBones().GetCount(), 1);
  EXPECT_TRUE(Near({2, 0, 0}, Position(root.GetEffector().GetRef())));
}

TEST_F(ChainTest, RootAndEffectorAreReachedFromEveryElement) {
  XSI::ChainRoot root = Add2D(host::SceneRoot(), {0, 0, 0}, {1, 0, 0});
  AddBone(root, {1, 1, 0});
  CRef effector = root.GetEffector().GetRef();
  std::vector<CRef> elements{root.GetRef(), root.GetBones()[0], root.GetBones()[1], effector};
  for (const CRef& e : elements) {
    SCOPED_TRACE(host::Name(e));
    XSI::ChainElement element(e);
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(element.GetRoot().GetRef(), root.GetRef());
    EXPECT_EQ(element.GetEffector().GetRef(), effector);
    EXPECT_TRUE(element.IsA(XSI::siChainElementID));
    EXPECT_TRUE(element.IsA(XSI::siX3DObjectID));
  }
  // The wrappers check the class of what they are given: a root is a chain element but no bone,
  // and a null is no chain element at all.
  EXPECT_FALSE(XSI::ChainBone(root.GetRef()).IsValid());
  EXPECT_FALSE(XSI::ChainElement(host::AddNull(host::SceneRoot(), "N")).IsValid());
}

// Both chains get their second bone through the AddBone helper, which passes siChainBone2D. The
// spatial chain's second bone must still report chain type 2, so "chntype" follows the call that
// made the chain and not the type of the added bone.
TEST_F(ChainTest, EveryBoneHasAJointWithTheChainTypeAndAKinematicChainProperty) {
  XSI::ChainRoot flat = Add2D(host::SceneRoot(), {0, 0, 0}, {1, 0, 0});
  AddBone(flat, {2, 1, 0});
  XSI::ChainRoot spatial = Add3D(host::SceneRoot(), {0, 5, 0}, {1, 5, 0});
  AddBone(spatial, {2, 5, 1});
  struct Case {
    const char* rule;
    XSI::ChainRoot root;
    long chntype;
  };
  const Case cases[] = {
      // A 2D chain's bones have chain type 1.
      {"2D", flat, 1},
      // A 3D chain's bones have chain type 2.
      {"3D", spatial, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    XSI::CRefArray bones = c.root.GetBones();
    for (long i = 0; i < bones.GetCount(); ++i) {
      XSI::ChainBone bone(bones[i]);
      XSI::Joint joint = bone.GetJoint();
      ASSERT_TRUE(joint.IsValid());
      EXPECT_EQ(joint.GetRef().GetClassID(), XSI::siJointID);
      EXPECT_EQ(static_cast<long>(joint.GetParameterValue(L"chntype")), c.chntype);
      // A joint built on the bone's own reference reaches the same parameter.
      XSI::Joint onBone(bones[i]);
      ASSERT_TRUE(onBone.IsValid());
      EXPECT_EQ(static_cast<long>(onBone.GetParameterValue(L"chntype", 0.0)), c.chntype);

      XSI::CRefArray properties = bone.GetProperties();
      ASSERT_EQ(properties.GetCount(), 1);
      XSI::Property kinematicChain(properties.GetItem(L"Kinematic Chain"));
      ASSERT_TRUE(kinematicChain.IsValid());
      EXPECT_EQ(kinematicChain.GetParent(), bones[i]);
      XSI::CValue mute = kinematicChain.GetParameterValue(L"muteikop");
      EXPECT_EQ(mute.GetType(), XSI::CValue::siBool);
      EXPECT_FALSE(static_cast<bool>(mute));
      // An unknown parameter name reads as an empty value and cannot be written; neither call
      // creates the parameter.
      EXPECT_TRUE(kinematicChain.GetParameterValue(L"nope").IsEmpty());
      EXPECT_FALSE(kinematicChain.PutParameterValue(L"nope", XSI::CValue(1)).Succeeded());
    }
  }
  EXPECT_FALSE(XSI::Joint(flat.GetRef()).IsValid());  // a root has no joint
}

TEST_F(ChainTest, WhileMutedTheEffectorFollowsTheTipAndKeepsItsOwnRotationAndScale) {
  //   Scene_Root
  //   '- R --- B1 --- B2 --- B3     (E a child of R)
  CRef root = MakeChain(host::SceneRoot(), 3);
  std::vector<CRef> bones = host::Bones(root);
  CRef effector = host::Effector(root);
  // Gives the effector a rotation and scale that differ from the bones', so that taking over the
  // last bone's frame would show. The position is left as it is, and the pose is put before
  // muting.
  const Pose own = host::MakePose(Position(effector), {10, 20, 30}, {1, 2, 3});
  host::PutGlobal(effector, own);
  Mute(bones[0], true);
  EXPECT_TRUE(host::IsMuted(root));

  struct Step {
    const char* rule;
    std::function<void()> change;
  };
  // The steps build on each other: each one starts from the scene the previous one left, and the
  // mute stays on throughout. The lambdas hold the chain's references by reference, so they must
  // run within this test.
  const Step steps[] = {
      // A bone turned globally.
      {"first bone turned", [&] { Turn(bones[0], 30); }},
      // A bone given a local pose.
      {"last bone put locally",
       [&] {
         XSI::X3DObject(bones[2]).GetKinematics().GetLocal().PutTransform(host::ToTransformation(
             host::Local(bones[2]) * host::MakePose({0, 0, 0}, {0, 0, -50})));
       }},
      // A bone scaled: the tip is where the scaled bone ends.
      {"middle bone scaled",
       [&] {
         host::PutLocal(bones[1],
                        host::Local(bones[1]) * host::MakePose({0, 0, 0}, {0, 0, 0}, {1.5, 1, 1}));
       }},
      // The root moved and turned.
      {"root moved",
       [&] {
         host::PutGlobal(root, host::MakePose({3, -1, 2}, {0, 40, 0}));
       }},
      // The effector itself put elsewhere: its position snaps back to the tip.
      {"effector put",
       [&] {
         // Only the translation is replaced, so the expected rotation and scale are those from
         // before the step.
         Pose elsewhere = host::Global(effector);
         elsewhere.translation() = Vector3d(9, 9, 9);
         host::PutGlobal(effector, elsewhere);
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.rule);
    // Both poses must be read before the change. If the root does not move, its new frame times
    // the inverse of its old one is the identity, and the effector's old rotation and scale are
    // expected unchanged. If it moves, that product carries them along.
    Pose rootBefore = host::Global(root);
    Pose effectorBefore = host::Global(effector);
    s.change();
    Pose e = host::Global(effector);
    EXPECT_TRUE(Near(host::BoneTip(bones[2]), e.translation()));
    // Rotation and scale stay its own, carried only by a moved root.
    Eigen::Matrix3d carried =
        host::Global(root).linear() * rootBefore.linear().inverse() * effectorBefore.linear();
    EXPECT_TRUE(e.linear().isApprox(carried, 1e-9));
  }
}

TEST_F(ChainTest, WhileIKIsLiveTheEffectorStaysWhereItWas) {
  CRef root = MakeChain(host::SceneRoot(), 2);
  std::vector<CRef> bones = host::Bones(root);
  CRef effector = host::Effector(root);
  const Pose before = host::Global(effector);
  Turn(bones[0], 30);
  Turn(bones[1], -20);
  EXPECT_TRUE(PosesNear(before, host::Global(effector)));
  // Shows that the turns really moved the tip away; otherwise an unchanged effector would prove
  // nothing.
  EXPECT_FALSE(Near(host::BoneTip(bones[1]), Position(effector), 1e-3));
  // Only the first bone's switch mutes the chain.
  Mute(bones[1], true);
  Turn(bones[0], 5);
  EXPECT_FALSE(host::IsMuted(root));
  EXPECT_TRUE(PosesNear(before, host::Global(effector)));
}

TEST_F(ChainTest, MutingSnapsTheEffectorToTheTipAndUnmutingKeepsTheLastHeldPose) {
  CRef root = MakeChain(host::SceneRoot(), 2);
  std::vector<CRef> bones = host::Bones(root);
  CRef effector = host::Effector(root);
  Turn(bones[0], 30);  // live: the effector stays behind
  Mute(bones[0], true);
  EXPECT_TRUE(Near(host::BoneTip(bones[1]), Position(effector)));

  // Posed while muted and unmuted before any read: the hold of that pose stays.
  Turn(bones[1], 45);
  // The tip is read from the bone, not the effector, so nothing asks for the effector's pose
  // between the turn and the unmuting. It is stored as a value, which the turn by -60 below cannot
  // alter.
  const Vector3d heldTip = host::BoneTip(bones[1]);
  Mute(bones[0], false);
  Turn(bones[0], -60);
  EXPECT_TRUE(Near(heldTip, Position(effector)));
  // The last turn has moved the tip, so an effector still following it would fail here.
  EXPECT_FALSE(Near(host::BoneTip(bones[1]), Position(effector), 1e-3));
}

// Two nested parents with uneven scales and a rotation between them give a sheared frame. The
// joints are global points: four of them make three bones, with bone i running from joint i to
// joint i + 1, and the first two are used up by Add3D.
TEST_F(ChainTest, BoneTipsAreExactUnderScaledAndRotatedParents) {
  const Pose parentPose = host::MakePose({1, -2, 0.5}, {20, -35, 50}, {3, 0.5, 1.25});
  CRef outer = host::AddNull(host::SceneRoot(), "Outer", parentPose);
  CRef parent =
      host::AddNull(outer, "P", parentPose * host::MakePose({0, 1, 0}, {0, 0, 0}, {1, 2, 1}));
  const std::vector<Vector3d> joints{{0, 0, 0}, {2, 1, 0}, {3, 3, 1}, {1, 4, 4}};
  XSI::ChainRoot root = Add3D(parent, joints[0], joints[1]);
  for (size_t i = 2; i < joints.size(); ++i) AddBone(root, joints[i]);
  XSI::CRefArray bones = root.GetBones();
  ASSERT_EQ(bones.GetCount(), 3);
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(joints[static_cast<size_t>(i)], Position(bones[i])));
    EXPECT_TRUE(Near(joints[static_cast<size_t>(i) + 1], host::BoneTip(bones[i])));
    // X points along the bone even where the parent's scale shears the frame.
    Vector3d x = host::Global(bones[i]).linear().col(0);
    Vector3d along = joints[static_cast<size_t>(i) + 1] - joints[static_cast<size_t>(i)];
    // The parents' scale stretches the X axis, so both vectors are normalised first. A product of
    // 1 means the same direction, where -1 would mean the opposite one.
    EXPECT_NEAR(x.normalized().dot(along.normalized()), 1.0, 1e-12);
  }
  EXPECT_TRUE(Near(joints.back(), Position(root.GetEffector().GetRef())));
}

TEST_F(ChainTest, InjectedFaultsFailTheNthCallAndCreateNothing) {
  struct Case {
    const char* rule;
    host::Operation op;
    std::function<XSI::CStatus()> call;
  };
  // The AddBone case and the checks after the loop share this chain, so it keeps growing through
  // the test.
  XSI::ChainRoot base = Add2D(host::SceneRoot(), {0, -5, 0}, {1, -5, 0});
  double x = 1;
  const Case cases[] = {
      // Add2DChain's second call from now fails.
      {"Add2DChain", host::Operation::Add2DChain,
       [&] {
         XSI::CStatus s;
         Add2D(host::SceneRoot(), {0, 0, 0}, {1, 0, 0}, Vector3d::UnitZ(), &s);
         return s;
       }},
      // Add3DChain's second call from now fails.
      {"Add3DChain", host::Operation::Add3DChain,
       [&] {
         XSI::CStatus s;
         Add3D(host::SceneRoot(), {0, 0, 0}, {1, 0, 0}, &s);
         return s;
       }},
      // AddBone's second call from now fails.
      {"AddBone", host::Operation::AddBone,
       [&] {
         XSI::CStatus s;
         // The end has to move on with each call, or the bone would have no length and be refused
         // for that reason instead of the fault. With x starting at 1, the calls ask for 2, 3 (the
         // injected failure) and 4; the last bone starts at 2 and is two long.
         x += 1;
         AddBone(base, {x, -5, 0}, &s);
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // With a count of 2, the first call passes, the second fails and the third passes again.
    host::FailCall(c.op, 2);
    ASSERT_TRUE(c.call().Succeeded());
    // Taken after the call that succeeds, so that the comparison covers the failing call alone.
    // The journal is cleared here for the same reason and must then hold just the one failure
    // entry.
    std::vector<CRef> before = host::Descendants(host::SceneRoot());
    host::ClearJournal();
    EXPECT_FALSE(c.call().Succeeded());
    EXPECT_EQ(host::Descendants(host::SceneRoot()), before);
    EXPECT_EQ(host::Journal().size(), 1u);
    EXPECT_NE(host::Journal()[0].find("failed (injected)"), std::string::npos);
    // The fault fires once.
    EXPECT_TRUE(c.call().Succeeded());
  }
  // A fault counts only its own operation's calls, and not those on an invalid
  // wrapper; 0 disarms it.
  XSI::CStatus s;
  // Neither the Add2D call nor the AddBone on the invalid root is counted, so the bone to x = 20
  // is call one and succeeds, and the bone to x = 21 is call two and fails. Had either been
  // counted, the bone to x = 20 would have failed.
  host::FailCall(host::Operation::AddBone, 2);
  Add2D(host::SceneRoot(), {0, 9, 0}, {1, 9, 0}, Vector3d::UnitZ(), &s);
  EXPECT_TRUE(s.Succeeded());
  XSI::ChainRoot invalid;
  AddBone(invalid, {1, 1, 1}, &s);
  EXPECT_FALSE(s.Succeeded());
  AddBone(base, {20, -5, 0}, &s);
  EXPECT_TRUE(s.Succeeded());
  AddBone(base, {21, -5, 0}, &s);
  EXPECT_FALSE(s.Succeeded());
  // Armed for the very next call and then disarmed, so the bone to x = 22 must succeed.
  host::FailCall(host::Operation::AddBone, 1);
  host::FailCall(host::Operation::AddBone, 0);
  AddBone(base, {22, -5, 0}, &s);
  EXPECT_TRUE(s.Succeeded());
}

}  // namespace
}  // namespace orvane_test
