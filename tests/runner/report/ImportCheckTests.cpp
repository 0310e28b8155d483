// The import check on raw rigs made in the test: a faithful import passes
// at rest and in the test pose, a planted fault of the bind rule or of a
// rule that only shows once a joint turns fails naming the mesh and the
// joint, and the host's scene is given back as it stood.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/record/HostTypes.h"
#include "runner/report/ImportCheck.h"

namespace orvane::runner {
namespace {

// Armature (moved by (2, 0, 0)) -> A -> B -> C, one mesh "Skin" on the
// armature bound where its points stand, a point on each joint.
RawRig MovedArmature() {
  RawRig raw;
  raw.source = "rig";
  raw.nodes.push_back(RawNode{"top", -1, PoseValue::Identity(), {}});
  raw.nodes.push_back(RawNode{"Armature", 0, PoseValue(Eigen::Translation3d(2, 0, 0)), {}});
  PoseValue global = PoseValue(Eigen::Translation3d(2, 0, 0));
  RawMesh mesh;
  mesh.name = "Skin";
  for (const char* name : {"A", "B", "C"}) {
    const int parent = static_cast<int>(raw.nodes.size()) - 1;
    const PoseValue local(Eigen::Translation3d(0, parent == 1 ? 0 : 1, 0));
    raw.nodes.push_back(RawNode{name, parent, local, {}});
    global = global * local;
    RawBone bone;
    bone.name = name;
    // The mesh node stands at the armature's place: offset = joint^-1 x mesh.
    bone.offset = global.inverse(Eigen::Affine) * PoseValue(Eigen::Translation3d(2, 0, 0));
    bone.weights.push_back(RawWeight{static_cast<unsigned>(mesh.points.size()), 1.0});
    mesh.points.push_back(Eigen::Vector3d(0.1, global.translation().y(), 0));
    mesh.bones.push_back(bone);
  }
  mesh.faces.push_back({0, 1, 2});
  raw.meshes.push_back(mesh);
  raw.nodes.push_back(RawNode{"Skin", 1, PoseValue::Identity(), {0}});
  return raw;
}

TEST(ImportCheck, AFaithfulImportDeformsAsTheFileDoesAtRestAndInTheTestPose) {
  RigImport rig = ApplyRigRules(MovedArmature());
  rig.source.raw = MovedArmature();
  BuildHostScene(rig.record, "rig");
  std::vector<std::pair<std::string, host::Pose>> before;
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot()))
    before.emplace_back(host::FullName(ref), host::Global(ref));
  const std::vector<ImportMeshResult> meshes = CheckImport(rig.source, rig.record.file, 1e-6);
  ASSERT_EQ(meshes.size(), 2u);
  for (const ImportMeshResult& m : meshes) {
    EXPECT_FALSE(m.failed) << DescribeImportCheck(meshes);
    EXPECT_EQ(m.points, 3u);
  }
  EXPECT_FALSE(meshes[0].posed);
  EXPECT_TRUE(meshes[1].posed);
  // The pose moved the points: B's and C's turn about A and B.
  EXPECT_GT(meshes[1].size, 0.0);
  const std::string text = DescribeImportCheck(meshes);
  EXPECT_NE(text.find("import check: Skin in the test pose: largest move "), std::string::npos)
      << text;
  // The scene stands as it did.
  for (const auto& [name, global] : before) {
    const XSI::CRef ref = host::Find(name);
    ASSERT_TRUE(host::Exists(ref)) << name;
    EXPECT_TRUE(host::Global(ref).isApprox(global, 1e-12)) << name;
    if (host::TypeOf(ref) == kChainRootType) {
      EXPECT_FALSE(host::IsMuted(ref)) << name;
    }
  }
}

// An effector hung under its chain's root instead of its last bone: where
// the file's joint stands at rest, but it does not turn with its parent.
TEST(ImportCheck, AnElementThatDoesNotTurnWithItsJointFailsInTheTestPoseOnly) {
  RigImport rig = ApplyRigRules(MovedArmature());
  rig.source.raw = MovedArmature();
  bool planted = false;
  for (ObjectRecord& o : rig.record.objects) {
    if (o.kind != ObjectKind::kChain || o.chain.effector.name != "C") continue;
    o.chain.effector.parent = o.name;
    planted = true;
  }
  ASSERT_TRUE(planted);
  BuildHostScene(rig.record, "rig");
  const std::vector<ImportMeshResult> meshes = CheckImport(rig.source, rig.record.file, 1e-6);
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_FALSE(meshes[0].failed) << DescribeImportCheck(meshes);
  EXPECT_TRUE(meshes[1].failed) << DescribeImportCheck(meshes);
  EXPECT_EQ(meshes[1].joint, "C");
  EXPECT_EQ(meshes[1].worstPoint, 2u);
  const std::string text = DescribeImportCheck(meshes);
  EXPECT_NE(text.find("FAIL: import: Skin in the test pose: largest move "), std::string::npos)
      << text;
  EXPECT_NE(text.find("most weighted to \"C\""), std::string::npos) << text;
}

// A bind rule that ignores the armature's transform: the mesh is bound at
// the origin instead of at its node.
TEST(ImportCheck, ABindRuleThatIgnoresATransformFailsNamingTheMeshAndTheJoint) {
  RigImport rig = ApplyRigRules(MovedArmature());
  rig.source.raw = MovedArmature();
  for (ObjectRecord& o : rig.record.objects) {
    if (o.name == "Skin") o.placement.pose = PoseValue::Identity();
  }
  BuildHostScene(rig.record, "rig");
  const std::vector<ImportMeshResult> meshes = CheckImport(rig.source, rig.record.file, 1e-6);
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_TRUE(meshes[0].failed);
  EXPECT_NEAR(meshes[0].largestMove, 2.0, 1e-9);
  const std::string text = DescribeImportCheck(meshes);
  EXPECT_EQ(text.rfind("FAIL: import: Skin: largest move 2 ", 0), 0u) << text;
  EXPECT_NE(text.find("most weighted to \"" + meshes[0].joint + "\""), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane::runner
