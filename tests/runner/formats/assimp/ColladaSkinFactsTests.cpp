// What the runner reads from a Collada document beside assimp: each skin's
// bind-shape matrix on the meshes of the node that instances it, the unit
// and up axis, and a line under not carried for a skin it cannot tell.
#include <gtest/gtest.h>

#include "runner/formats/assimp/ColladaSkinFacts.h"

namespace orvane::runner {
namespace {

// Two skins of different bind shapes on one node, told apart by their
// geometries' names, and a node of one skin.
const char* const kDocument = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit meter="0.01"/><up_axis>Z_UP</up_axis></asset>
<library_geometries><geometry id="g1" name="Hands"/><geometry id="g2" name="Feet"/></library_geometries>
<library_controllers>
<controller id="s1"><skin source="#g1"><bind_shape_matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix></skin></controller>
<controller id="s2"><skin source="#g2"><bind_shape_matrix>1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix></skin></controller>
<controller id="s3"><skin source="#g2"></skin></controller>
</library_controllers>
<library_visual_scenes><visual_scene id="Scene">
<node name="Both"><instance_controller url="#s1"/><instance_controller url="#s2"/></node>
<node name="One"><instance_controller url="#s3"/></node>
</visual_scene></library_visual_scenes>
</COLLADA>)";

RawRig Meshes(const std::vector<std::pair<std::string, std::string>>& meshNodes) {
  RawRig raw;
  raw.nodes.push_back(RawNode{"Scene", -1, PoseValue::Identity(), {}});
  for (const auto& [mesh, node] : meshNodes) {
    RawMesh m;
    m.name = mesh;
    m.bones.push_back(RawBone{"j", PoseValue::Identity(), {}});
    raw.meshes.push_back(m);
    raw.nodes.push_back(
        RawNode{node, 0, PoseValue::Identity(), {static_cast<unsigned>(raw.meshes.size() - 1)}});
  }
  return raw;
}

TEST(ColladaSkinFacts, EachMeshTakesTheBindShapeOfItsNodesSkinAndTheFileStatesItsUnitAndAxis) {
  RawRig raw = Meshes({{"Hands", "Both"}, {"Feet", "Both"}, {"Body", "One"}});
  AddColladaSkinFacts(kDocument, raw);
  ASSERT_TRUE(raw.meshes[0].bindShape && raw.meshes[1].bindShape && raw.meshes[2].bindShape);
  EXPECT_EQ(raw.meshes[0].bindShape->translation(), Eigen::Vector3d(1, 0, 0));
  EXPECT_EQ(raw.meshes[1].bindShape->translation(), Eigen::Vector3d(2, 0, 0));
  // A skin that states no bind shape binds at the identity.
  EXPECT_TRUE(raw.meshes[2].bindShape->matrix().isIdentity(0.0));
  ASSERT_EQ(raw.stated.size(), 2u);
  EXPECT_EQ(raw.stated[0].key, "ColladaUnitMeter");
  EXPECT_EQ(raw.stated[0].value, 0.01);
  EXPECT_EQ(raw.stated[1].key, "ColladaUpAxis");
  EXPECT_EQ(raw.stated[1].value, 2.0);
  EXPECT_TRUE(raw.notCarried.empty());
}

struct UntoldCase {
  const char* name;
  const char* text;
  const char* mesh;
  const char* node;
  const char* said;  // in the not-carried line
};

const UntoldCase kUntold[] = {
    {"NoColladaText", "PK\x03\x04 zipped", "Hands", "Both", "no Collada text"},
    {"TwoSkinsNeitherOfTheMeshsGeometry", kDocument, "Arms", "Both", "\"Arms\""},
};

class ColladaSkinUntold : public testing::TestWithParam<UntoldCase> {};

TEST_P(ColladaSkinUntold, LeavesTheMeshAsAssimpGivesItAndSaysSo) {
  const UntoldCase& c = GetParam();
  RawRig raw = Meshes({{c.mesh, c.node}});
  AddColladaSkinFacts(c.text, raw);
  EXPECT_FALSE(raw.meshes[0].bindShape);
  ASSERT_EQ(raw.notCarried.size(), 1u);
  EXPECT_NE(raw.notCarried[0].find(c.said), std::string::npos) << raw.notCarried[0];
  EXPECT_NE(raw.notCarried[0].find("bind-shape"), std::string::npos) << raw.notCarried[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, ColladaSkinUntold, testing::ValuesIn(kUntold),
                         [](const testing::TestParamInfo<UntoldCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::runner
