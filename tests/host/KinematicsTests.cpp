// Poses through the SDK face: global = parent's global x local, global and
// local puts, and the cache behind them.
#include "Fixtures.h"

namespace orvane_test {
namespace {

// Each test builds its objects through host calls, then puts and reads poses through the SDK
// helpers below, so the expected values come from matrix products rather than from the code under
// test.
class KinematicsTest : public HostTest {};

// Reads through the SDK objects, unlike host::Global, so a test that uses it also covers the
// conversion from a CTransformation back to a Pose.
Pose GlobalOf(const CRef& ref) {
  return host::ToPose(XSI::X3DObject(ref).GetKinematics().GetGlobal().GetTransform());
}

Pose LocalOf(const CRef& ref) {
  return host::ToPose(XSI::X3DObject(ref).GetKinematics().GetLocal().GetTransform());
}

// Returns the SDK status instead of asserting on it, because the scene root test expects the put
// to fail.
XSI::CStatus PutGlobal(const CRef& ref, const Pose& pose) {
  return XSI::X3DObject(ref).GetKinematics().GetGlobal().PutTransform(host::ToTransformation(pose));
}

XSI::CStatus PutLocal(const CRef& ref, const Pose& pose) {
  return XSI::X3DObject(ref).GetKinematics().GetLocal().PutTransform(host::ToTransformation(pose));
}

struct ParentCase {
  const char* rule;
  Pose pose;
};

// The list is a function-local static: it is built on the first call, and the returned reference
// stays valid for the loops that iterate over it.
const std::vector<ParentCase>& ParentCases() {
  static const std::vector<ParentCase> cases = {
      // A moved parent carries its children along.
      {"moved", host::MakePose({3, -2, 5})},
      // A rotated parent turns them about its origin.
      {"rotated", host::MakePose({0, 0, 0}, {30, -45, 60})},
      // A non-uniformly scaled parent stretches them, shearing rotated children.
      {"non-uniformly scaled", host::MakePose({0, 0, 0}, {0, 0, 0}, {2, 0.5, 3})},
      // All three at once.
      {"moved, rotated and scaled", host::MakePose({1, 2, 3}, {10, 20, 30}, {1.5, 1, 0.25})},
  };
  return cases;
}

TEST_F(KinematicsTest, GlobalIsTheParentsGlobalTimesTheLocal) {
  const Pose qLocal = host::MakePose({1, 0, 2}, {0, 35, 0}, {1, 2, 1});
  const Pose cLocal = host::MakePose({0, 4, 0}, {70, 0, 10});
  for (const ParentCase& c : ParentCases()) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    CRef p = host::AddNull(host::SceneRoot(), "P", c.pose);
    CRef q = host::AddNull(p, "Q");
    CRef child = host::AddNull(q, "C");
    // The locals are put after creation because AddNull takes its pose in global space. Passing
    // qLocal there would give Q a different local under every parent but an identity one.
    host::PutLocal(q, qLocal);
    host::PutLocal(child, cLocal);

    EXPECT_TRUE(PosesNear(c.pose, GlobalOf(p)));
    EXPECT_TRUE(PosesNear(c.pose * qLocal, GlobalOf(q)));
    // Two levels down, the product must keep any shear that P's scale and the rotations below it
    // produce, so whole matrices are compared rather than separate scale, rotation and
    // translation.
    EXPECT_TRUE(PosesNear(c.pose * qLocal * cLocal, GlobalOf(child)));
    EXPECT_TRUE(PosesNear(qLocal, LocalOf(q)));
    EXPECT_TRUE(PosesNear(cLocal, LocalOf(child)));
    // The scene root is the identity.
    EXPECT_TRUE(PosesNear(Pose::Identity(), GlobalOf(host::SceneRoot())));
  }
}

TEST_F(KinematicsTest, PuttingAGlobalPoseKeepsTheChildrensLocalPoses) {
  const Pose target = host::MakePose({-4, 1, 0}, {0, 90, 15}, {1, 3, 1});
  for (const ParentCase& c : ParentCases()) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    //   Scene_Root
    //   '- P   (the case's pose)
    //      '- Q    (put globally)
    //         '- C
    //            '- D
    CRef p = host::AddNull(host::SceneRoot(), "P", c.pose);
    CRef q = host::AddNull(p, "Q", host::MakePose({1, 1, 1}, {5, 5, 5}));
    CRef child = host::AddNull(q, "C", host::MakePose({2, 0, 0}, {0, 0, 45}));
    CRef d = host::AddNull(child, "D", host::MakePose({2, 3, 0}));
    // C and D were created from global poses, so their locals depend on the case and are read back
    // before the put rather than taken from the literals above.
    const Pose cLocal = host::Local(child), dLocal = host::Local(d);

    ASSERT_TRUE(PutGlobal(q, target).Succeeded());

    EXPECT_TRUE(PosesNear(target, GlobalOf(q)));
    // The inverse must be the full affine one, since P may be scaled. With scale (2, 0.5, 3) and
    // no offset, the target translation (-4, 1, 0) becomes the local translation (-2, 2, 0).
    EXPECT_TRUE(PosesNear(c.pose.inverse(Eigen::Affine) * target, LocalOf(q)));
    EXPECT_TRUE(PosesNear(c.pose, GlobalOf(p)));
    EXPECT_TRUE(PosesNear(cLocal, LocalOf(child)));
    EXPECT_TRUE(PosesNear(dLocal, LocalOf(d)));
    // D was never put itself, so its global is right only if the change to Q reaches past its
    // direct child.
    EXPECT_TRUE(PosesNear(target * cLocal * dLocal, GlobalOf(d)));
  }
  EXPECT_GE(JournalIndex("PutTransform Q global"), 0);
}

TEST_F(KinematicsTest, PuttingALocalPoseIsRelativeToTheParent) {
  const Pose local = host::MakePose({0, 2, -1}, {45, 0, 0}, {0.5, 1, 1});
  for (const ParentCase& c : ParentCases()) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    CRef p = host::AddNull(host::SceneRoot(), "P", c.pose);
    CRef q = host::AddNull(p, "Q");
    CRef child = host::AddNull(q, "C", host::MakePose({1, 0, 0}));
    const Pose cLocal = host::Local(child);

    ASSERT_TRUE(PutLocal(q, local).Succeeded());

    EXPECT_TRUE(PosesNear(local, LocalOf(q)));
    // Under the parent scaled by (2, 0.5, 3), the local translation (0, 2, -1) lands at global (0,
    // 1, -3).
    EXPECT_TRUE(PosesNear(c.pose * local, GlobalOf(q)));
    EXPECT_TRUE(PosesNear(c.pose * local * cLocal, GlobalOf(child)));
  }
  EXPECT_GE(JournalIndex("PutTransform Q local"), 0);
}

TEST_F(KinematicsTest, InterleavedPutsAndReadsAgreeWithTheProductOfTheLocals) {
  // A line of nulls, each under the one before; puts in a mixed order, each
  // followed by a read of every pose, must leave global = product of locals.
  const int count = 5;
  std::vector<CRef> nulls;
  // Runs parallel to nulls and is the test's own model of the scene: each put updates one entry,
  // and every expected global is derived from it.
  std::vector<Pose> locals;
  CRef parent = host::SceneRoot();
  for (int i = 0; i < count; ++i) {
    nulls.push_back(host::AddNull(parent, "N" + std::to_string(i),
                                  host::Global(parent) * host::MakePose({1, 0, 0})));
    locals.push_back(host::MakePose({1, 0, 0}));
    parent = nulls.back();
  }
  // Captures locals by reference, so each call sees the puts made so far. For i = -1 the loop does
  // not run and the result is the identity, which serves as the parent global of the first null.
  auto expectedGlobal = [&](int i) {
    Pose g = Pose::Identity();
    for (int k = 0; k <= i; ++k) g = g * locals[static_cast<size_t>(k)];
    return g;
  };
  struct Step {
    int index;
    bool global;
    Pose pose;
    // When false, the puts pile up with no check between them, so a later read has to resolve
    // several changes at once, at different depths. Reads follow the third, sixth and eighth steps
    // only.
    bool readAfter;
  };
  const Step steps[] = {
      {4, false, host::MakePose({0, 1, 0}, {0, 0, 10}), false},
      {0, false, host::MakePose({2, 0, 0}, {0, 30, 0}, {1, 2, 1}), false},
      {2, true, host::MakePose({5, 5, 5}, {10, 0, 0}), true},
      {1, false, host::MakePose({0, 0, 1}, {0, 0, -20}), false},
      {3, true, host::MakePose({-1, 0, 2}, {0, 0, 0}, {3, 1, 1}), false},
      {0, true, host::MakePose({0, 0, 0}, {90, 0, 0}), true},
      {4, true, host::MakePose({1, 1, 1}), false},
      {2, false, host::MakePose({0, 0, 0}, {0, 0, 45}, {1, 1, 0.5}), true},
  };
  for (const Step& s : steps) {
    const size_t i = static_cast<size_t>(s.index);
    if (s.global) {
      ASSERT_TRUE(PutGlobal(nulls[i], s.pose).Succeeded());
      // A global put changes just this null's local, measured against its parent's current global.
      // The entries below it stay as they are, so their expected globals move along.
      locals[i] = expectedGlobal(s.index - 1).inverse(Eigen::Affine) * s.pose;
    } else {
      ASSERT_TRUE(PutLocal(nulls[i], s.pose).Succeeded());
      locals[i] = s.pose;
    }
    if (!s.readAfter) continue;
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(PosesNear(expectedGlobal(k), GlobalOf(nulls[static_cast<size_t>(k)]), 1e-9));
      EXPECT_TRUE(
          PosesNear(locals[static_cast<size_t>(k)], LocalOf(nulls[static_cast<size_t>(k)]), 1e-9));
    }
  }
}

TEST_F(KinematicsTest, TheSceneRootsPoseCannotBePut) {
  XSI::CStatus status = PutGlobal(host::SceneRoot(), host::MakePose({1, 0, 0}));
  EXPECT_FALSE(status.Succeeded());
  EXPECT_FALSE(PutLocal(host::SceneRoot(), host::MakePose({1, 0, 0})).Succeeded());
  // A failed status alone would not show that the pose was left untouched.
  EXPECT_TRUE(PosesNear(Pose::Identity(), GlobalOf(host::SceneRoot())));
}

TEST_F(KinematicsTest, ATransformationMultipliesWithTheOtherAppliedFirst) {
  const Pose a = host::MakePose({1, 2, 3}, {0, 0, 90});
  const Pose b = host::MakePose({4, 0, 0}, {0, 0, 0}, {2, 1, 1});
  XSI::MATH::CTransformation t = host::ToTransformation(a);
  t.MulInPlace(host::ToTransformation(b));
  // The order shows in the translation: a * b gives (1, 6, 3), because b's offset of 4 along x is
  // turned by a first, while b * a would give (6, 2, 3).
  EXPECT_TRUE(PosesNear(a * b, host::ToPose(t)));
  XSI::MATH::CVector3 translation = host::ToTransformation(a).GetTranslation();
  EXPECT_EQ(translation, XSI::MATH::CVector3(1, 2, 3));
  t.SetTranslationFromValues(7, 8, 9);
  // The translation sits in elements 12 to 14 of the flat matrix, so x is at 12 and z at 14.
  EXPECT_EQ(t.GetMatrixValues()[12], 7);
  EXPECT_EQ(t.GetMatrixValues()[14], 9);
}

}  // namespace
}  // namespace orvane_test
