// Collada rigs written by the test come back from convert and split as the
// file deforms them: read back with tinygltf and skinned by glTF's formula,
// against Collada's skinning of the test's own data (bind-shape matrix,
// inverse bind matrices, joint worlds) in double precision, at rest and in
// a pose given by joint name, wherever the armature and the mesh stand and
// whatever the file's unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "runner/cli/ConvertCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/ColladaRig.h"
#include "tests/runner/support/GltfSkinning.h"

namespace orvane::runner {
namespace {

Eigen::Affine3d Place(const Eigen::Vector3d& move, const Eigen::Vector3d& axis, double angle,
                      const Eigen::Vector3d& scale) {
  Eigen::Affine3d m = Eigen::Affine3d::Identity();
  m.translate(move);
  m.rotate(Eigen::AngleAxisd(angle, axis.normalized()));
  m.scale(scale);
  return m;
}

// Armature "Rig" at armature -> j0 -> j1 -> j2 -> j3, the skinned mesh
// "Body" at its own matrix under Rig (or beside it), with a bind shape;
// points along the chain, each weighted to two joints.
ColladaRig Chain(const Eigen::Affine3d& armature, const Eigen::Affine3d& meshNode,
                 const Eigen::Affine3d& bindShape, bool meshUnderArmature) {
  ColladaRig rig;
  rig.nodes.push_back({"Rig", -1, armature, false});
  rig.nodes.push_back({"j0", 0, Place({0.1, 0.2, 0.3}, {1, 0, 0}, M_PI / 2, {1, 1, 1}), true});
  for (int j = 1; j < 4; ++j) {
    rig.nodes.push_back(
        {"j" + std::to_string(j), j, Place({0, 0.5, 0}, {0, 0.3, 1}, 0.2 * j, {1, 1, 1}), true});
  }
  rig.nodes.push_back({"Body", meshUnderArmature ? 0 : -1, meshNode, false});
  rig.meshNode = static_cast<int>(rig.nodes.size()) - 1;
  rig.bindShape = bindShape;
  rig.joints = {"j0", "j1", "j2", "j3"};
  for (int v = 0; v < 12; ++v) {
    const double along = 0.17 * v;
    rig.points.emplace_back(0.2 * (v % 3) - 0.2, along, 0.1 * (v % 2));
    const int joint = std::min(v / 3, 3);
    const double w = 0.3 + 0.05 * v;
    rig.weights.push_back({{joint, w}, {std::min(joint + 1, 3) == joint ? 0 : joint + 1, 1 - w}});
  }
  for (int v = 0; v + 2 < 12; ++v) rig.triangles.push_back({v, v + 1, v + 2});
  return rig;
}

struct ColladaCase {
  const char* name;
  std::function<ColladaRig()> make;
};

const Eigen::Affine3d kMesh = Place({0.2, 0.1, -0.3}, {1, 1, 0}, 0.4, {1.1, 1.1, 1.1});
const Eigen::Affine3d kShape = Place({-0.3, 0.4, 0.2}, {0, 1, 1}, 0.7, {0.9, 0.9, 0.9});

const ColladaCase kCases[] = {
    // As Blender writes a mesh parented to a moved, turned and scaled
    // armature: identity bind shape and mesh matrix.
    {"ArmatureMovedTurnedScaled",
     [] {
       return Chain(Place({1.5, -2, 0.3}, {0.3, 0.2, 1}, 0.5, {1.7, 1.7, 1.7}),
                    Eigen::Affine3d::Identity(), Eigen::Affine3d::Identity(), true);
     }},
    {"NonUniformArmatureMeshMatrixAndBindShape",
     [] {
       return Chain(Place({1.5, -2, 0.3}, {0.3, 0.2, 1}, 0.5, {1.2, 0.8, 1.5}), kMesh, kShape,
                    true);
     }},
    {"MeshBesideTheArmature",
     [] {
       return Chain(Place({1.5, -2, 0.3}, {0.3, 0.2, 1}, 0.5, {1.7, 1.7, 1.7}), kMesh, kShape,
                    false);
     }},
    {"CentimetresYUp",
     [] {
       ColladaRig rig =
           Chain(Place({150, -200, 30}, {0.3, 0.2, 1}, 0.5, {100, 100, 100}), kMesh, kShape, true);
       rig.metres = 0.01;
       rig.zUp = false;
       return rig;
     }},
};

class ColladaBind : public testing::TestWithParam<ColladaCase> {};

std::string RunRunner(bool split, const std::string& in, const std::string& out) {
  std::ostringstream report, errors;
  int code = 0;
  if (split) {
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.force = true;
    options.module = ORVANE_MODULE_PATH;
    options.selection.nodes = {"j1"};
    code = RunSplit(options, report, errors);
  } else {
    ConvertOptions options;
    options.in = in;
    options.out = out;
    options.force = true;
    code = RunConvert(options, report, errors);
  }
  EXPECT_EQ(code, kExitOk) << report.str() << errors.str();
  return report.str();
}

// Each written point matched to the source point it stands on at rest,
// then compared in the pose.
void ExpectSkinnedAsTheFile(const ColladaRig& rig, const std::string& written) {
  JointTurns turns;
  double angle = 0.4;
  for (const std::string& joint : rig.joints) {
    turns[joint] = Eigen::AngleAxisd(angle, Eigen::Vector3d(1, 2, 3).normalized()).matrix();
    angle += 0.3;
  }
  const std::vector<Eigen::Vector3d> rest = rig.Skin(), posed = rig.Skin(turns);
  const GltfSkinnedFile atRest = SkinGltfFile(written), inPose = SkinGltfFile(written, turns);
  ASSERT_EQ(atRest.points.size(), 1u) << written;
  const std::vector<Eigen::Vector3d>& points = atRest.points.begin()->second;
  const std::vector<Eigen::Vector3d>& moved = inPose.points.at(atRest.points.begin()->first);
  const double limit = 2e-6 * SizeOf(rest);
  std::set<size_t> found;
  for (size_t k = 0; k < points.size(); ++k) {
    size_t nearest = 0;
    for (size_t v = 1; v < rest.size(); ++v) {
      if ((rest[v] - points[k]).norm() < (rest[nearest] - points[k]).norm()) nearest = v;
    }
    found.insert(nearest);
    EXPECT_LE((rest[nearest] - points[k]).norm(), limit) << written << " at rest, point " << k;
    EXPECT_LE((posed[nearest] - moved[k]).norm(), limit) << written << " posed, point " << k;
  }
  EXPECT_EQ(found.size(), rest.size()) << written;
}

// Names and parents: the file's nodes under their own names and parents
// (the visual scene's top node, holding the unit and axis, may stand as a
// node of its own); the skinned mesh by its name alone, as glTF places it
// by its joints.
std::set<std::pair<std::string, std::string>> Nodes(const std::string& path) {
  std::set<std::pair<std::string, std::string>> nodes;
  for (const GltfNodeFacts& n : SkinGltfFile(path).nodes) {
    if (n.name == "Scene" || n.name == "Scene_Root") continue;
    const bool top = n.skinned || n.parent == "Scene" || n.parent == "Scene_Root";
    nodes.emplace(n.name, top ? "" : n.parent);
  }
  return nodes;
}

TEST_P(ColladaBind, ConvertAndSplitDeformAsTheColladaFileAtRestAndPosed) {
  const ColladaCase& c = GetParam();
  const ColladaRig rig = c.make();
  // In the rig tests' folder, whose glTF files the validator reads.
  const std::filesystem::path folder =
      std::filesystem::path(ORVANE_RIG_WORK) / "collada-bind" / c.name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "source.dae").string();
  WriteFileAtomically(source, rig.Text());
  const std::string converted = (folder / "converted.glb").string();
  const std::string split = (folder / "split.glb").string();
  const std::string report = RunRunner(false, source, converted);
  RunRunner(true, source, split);
  ExpectSkinnedAsTheFile(rig, converted);
  ExpectSkinnedAsTheFile(rig, split);
  std::set<std::pair<std::string, std::string>> expected;
  for (size_t i = 0; i < rig.nodes.size(); ++i) {
    const ColladaNode& n = rig.nodes[i];
    const bool top = n.parent < 0 || static_cast<int>(i) == rig.meshNode;
    expected.emplace(n.name, top ? "" : rig.nodes[static_cast<size_t>(n.parent)].name);
  }
  EXPECT_EQ(Nodes(converted), expected);
  // The split adds two joints and hangs j2 below them.
  const auto splitNodes = Nodes(split);
  EXPECT_EQ(splitNodes.size(), expected.size() + 2);
  for (const auto& node : expected) {
    if (node.first != "j2") {
      EXPECT_EQ(splitNodes.count(node), 1u) << node.first;
    }
  }
  // The report says what the file states and what was done with it.
  std::ostringstream unit;
  unit << "Collada unit " << rig.metres << " m, up axis " << (rig.zUp ? "Z" : "Y");
  EXPECT_NE(report.find(unit.str()), std::string::npos) << report;
  EXPECT_EQ(report.find("states no unit"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Placements, ColladaBind, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ColladaCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::runner
