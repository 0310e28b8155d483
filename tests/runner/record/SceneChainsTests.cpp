// Chains built for scene files get exactly the bone lengths they are given.
#include <gtest/gtest.h>

#include <cstring>

#include "control/Host.h"
#include "runner/record/SceneChains.h"

namespace orvane::runner {
namespace {

// Stricter than ==, which takes 0.0 and -0.0 as equal; no rounding is let through either.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SceneChains, BonesGetTheirExactLengthsUnderAnyParent) {
  host::ResetScene();
  // Turned and scaled by 1.5, so a length carried through the parent's frame and back could lose
  // its last bits.
  XSI::CRef parent = host::AddNull(host::SceneRoot(), "Tilted",
                                   host::MakePose({1, 2, 3}, {31, -17, 48}, {1.5, 1.5, 1.5}));
  ChainShape shape;
  shape.is3D = true;
  // From 2.5e-7 to 123456.789, with values such as 0.1 and 1/3 that binary cannot hold exactly.
  shape.lengths = {0.1, 1.0 / 3.0, 7.25, 1e-3, 123456.789, 2.5e-7};
  // The root, six bones and the effector: eight names for six lengths, so bone k has name k + 1.
  shape.names = {"R", "A", "B", "C", "D", "E", "F", "Eff"};
  XSI::CRef root = BuildChain(parent, shape);
  EXPECT_EQ(host::FullName(root), "R");
  EXPECT_TRUE(host::Parent(root) == parent);
  std::vector<XSI::CRef> bones = host::Bones(root);
  ASSERT_EQ(bones.size(), shape.lengths.size());
  for (size_t k = 0; k < bones.size(); ++k) {
    EXPECT_TRUE(SameBits(host::BoneLength(bones[k]), shape.lengths[k])) << k;
    EXPECT_EQ(host::Name(bones[k]), shape.names[k + 1]);
    EXPECT_EQ(host::BoneType(bones[k]), 2);
  }
  EXPECT_EQ(host::Name(host::Effector(root)), "Eff");
}

}  // namespace
}  // namespace orvane::runner
