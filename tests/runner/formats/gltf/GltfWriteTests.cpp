// Rig files through the whole runner: read, split by the built module,
// checked, written as glTF (or a scene file) and read back. Every glTF
// written here is checked by the Khronos validator afterwards (CTest).
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "control/Host.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/record/HostSceneBuild.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/RigFacts.h"
#include "tests/runner/support/SplitRun.h"

namespace orvane::runner {
namespace {

const std::string kWork = ORVANE_RIG_WORK;
const std::string kModels = ORVANE_ASSIMP_MODELS;

// The facts of the scene a file makes.
RigFacts FactsOf(const std::string& path) {
  SceneInput input = ReadSceneInput(path);
  BuildHostScene(input.record, path);
  return ReadRigFacts();
}

// Splits in at select (none: runs the command on nothing) into out, and
// expects every check to pass.
void Split(const std::string& in, const std::string& select, const std::string& out) {
  const SplitRun run = RunSplitOf(in, out, select);
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  EXPECT_NE(run.report.find("All checks passed"), std::string::npos) << run.report;
  if (!select.empty()) {
    EXPECT_NE(run.report.find("(new)"), std::string::npos) << run.report;
  }
}

// facts with their points in metres, of a file whose unit is metres.
RigFacts InMetres(RigFacts facts, double metres) {
  for (auto& [mesh, points] : facts.points) {
    for (Eigen::Vector3d& p : points) p *= metres;
    facts.size[mesh] *= metres;
  }
  return facts;
}

struct FileCase {
  const char* file;    // under the test models
  const char* select;  // a bone to split at; "" where none can be split
  const char* name;    // of the written files
  double metres;       // per unit of the file's numbers: glTF is written in metres
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.file; }

class RealFile : public testing::TestWithParam<FileCase> {};

TEST_P(RealFile, ImportsSplitsAndExportsKeepingNamesParentsWeightsAndPoints) {
  const FileCase& c = GetParam();
  const std::string in = kModels + "/" + c.file;
  const std::string out = kWork + "/" + c.name + "-split.glb";
  const RigFacts source = InMetres(FactsOf(in), c.metres);
  EXPECT_FALSE(source.parents.empty());
  Split(in, c.select, out);
  ExpectSameRig(source, FactsOf(out));
}

INSTANTIATE_TEST_SUITE_P(
    AssimpTestModels, RealFile,
    // huesitos.fbx states centimetres (UnitScaleFactor 1).
    testing::Values(FileCase{"FBX/huesitos.fbx", "Bone_002", "huesitos", 0.01},
                    FileCase{"glTF2/simple_skin/simple_skin.gltf", "", "simple_skin", 1.0},
                    FileCase{"X/anim_test.x", "", "anim_test", 1.0},
                    FileCase{"MD5/SimpleCube.md5mesh", "", "SimpleCube", 1.0}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(GltfWrite, HuesitosSplitsBelowItsBranchingJoint) {
  const std::string out = kWork + "/huesitos-branch-split.gltf";
  Split(kModels + "/FBX/huesitos.fbx", "Bone_001", out);
  SceneInput again = ReadSceneInput(out);
  BuildHostScene(again.record, out);
  EXPECT_TRUE(host::Exists(host::Find("Bone_003")));
}

// Small rigs of the importer's rules, split where they can be.
struct RigCase {
  const char* name;
  std::function<GltfRig()> make;
  const char* select;
};

GltfRig Branch() {
  GltfRig rig;
  int hip = rig.Add("Hip", -1, {0, 1, 0});
  int spine = rig.Add("Spine", hip, {0, 1, 0});
  rig.Add("Neck", rig.Add("Chest", spine, {0, 1, 0}), {0, 0.5, 0});
  rig.Add("Knee", rig.Add("Leg", hip, {0.3, -0.5, 0}), {0, -0.5, 0});
  rig.SkinEachJoint();
  return rig;
}

GltfRig SixInfluences() {
  GltfRig rig;
  int parent = -1;
  for (int j = 0; j < 6; ++j)
    parent = rig.Add("J" + std::to_string(j), parent, {0.1 * j, j ? 1.0 : 0.0, 0});
  rig.SkinEachJoint();
  rig.points.push_back({0.2, 2.5, 0});
  rig.influences.push_back({{0, 0.1f}, {1, 0.1f}, {2, 0.2f}, {3, 0.2f}, {4, 0.3f}, {5, 0.1f}});
  return rig;
}

GltfRig Posed() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("D", rig.Add("C", b, {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  for (int j = 0; j < 4; ++j) rig.bindOverride.emplace_back(j, rig.Global(j));
  rig.nodes[b].rotation = Eigen::AngleAxisd(0.7, Eigen::Vector3d::UnitZ());
  return rig;
}

GltfRig DottedAndOffWeights() {
  GltfRig rig;
  int a = rig.Add("Arm.L", -1, {0, 0, 0});
  int b = rig.Add("Fore.L", a, {1, 0, 0});
  rig.Add("Hand.L", b, {1, 0, 0});
  rig.points = {{0.5, 0.1, 0}, {1.5, 0.1, 0}, {1.5, -0.1, 0}, {2.1, 0, 0.1}};
  rig.influences = {{{0, 0.5f}, {1, 0.45f}}, {{1, 0.7f}, {2, 0.6f}}, {{1, 1.0f}}, {{2, 1.0f}}};
  return rig;
}

GltfRig ScaledArmature() {
  GltfRig rig;
  RigNode armature;
  armature.name = "Armature";
  armature.scale = {100, 100, 100};
  armature.translation = {3, 0, 0};
  rig.nodes.push_back(armature);
  int a = rig.Add("A", 0, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", rig.Add("Bz", b, {0, 0, 0}), {0.5, 1, 0});
  rig.SkinEachJoint();
  return rig;
}

// The skinned mesh's node stands moved, as real files' mesh nodes often do:
// glTF skins its points by the joints alone.
GltfRig MovedMeshNode() {
  GltfRig rig = Branch();
  rig.meshTranslation = {2, -1, 0.5};
  return rig;
}

// A link of zero length up to float32 noise: Bz a ten-millionth off B.
GltfRig NoisyZeroLink() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", rig.Add("Bz", b, {1e-7, 0, -1e-7}), {0.5, 1, 0});
  rig.SkinEachJoint();
  return rig;
}

void PrintTo(const RigCase& c, std::ostream* out) { *out << c.name; }

class SmallRig : public testing::TestWithParam<RigCase> {};

TEST_P(SmallRig, SplitsAndComesBackFromGltfWithTheSameRig) {
  const RigCase& c = GetParam();
  // The rig itself is no output of the writer: it goes beside the outputs.
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/" + c.name + ".glb";
  const std::string out = kWork + "/" + c.name + "-split.glb";
  WriteFileAtomically(in, c.make().Glb());
  const RigFacts source = FactsOf(in);
  Split(in, c.select, out);
  ExpectSameRig(source, FactsOf(out));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SmallRig,
    testing::Values(RigCase{"branch", Branch, "Spine"},
                    RigCase{"six_influences", SixInfluences, "J2"}, RigCase{"posed", Posed, "B"},
                    RigCase{"dotted_off_weights", DottedAndOffWeights, "Arm_L"},
                    RigCase{"scaled_armature", ScaledArmature, "A"},
                    RigCase{"moved_mesh_node", MovedMeshNode, "Spine"},
                    RigCase{"noisy_zero_link", NoisyZeroLink, "A"}),
    [](const testing::TestParamInfo<RigCase>& info) { return std::string(info.param.name); });

// J0 -> ... -> J5, one point on all six joints, written after the split:
// the skin on a root node, two sets of influences, float32 sums of 1.
TEST(GltfWrite, ASkinStandsOnARootNodeWithAsManyInfluenceSetsAsAPointNeeds) {
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/six.glb", out = kWork + "/six-written.glb";
  WriteFileAtomically(in, SixInfluences().Glb());
  Split(in, "J2", out);
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, out)) << error;
  ASSERT_EQ(model.skins.size(), 1u);
  const std::vector<int>& roots = model.scenes.at(0).nodes;
  int skinned = -1;
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    if (model.nodes[n].skin == 0) skinned = static_cast<int>(n);
  }
  ASSERT_GE(skinned, 0);
  EXPECT_NE(std::find(roots.begin(), roots.end(), skinned), roots.end());
  EXPECT_EQ(model.nodes[skinned].name, "Skin");
  const tinygltf::Primitive& primitive = model.meshes.at(model.nodes[skinned].mesh).primitives[0];
  EXPECT_EQ(primitive.attributes.count("JOINTS_1"), 1u);
  EXPECT_EQ(primitive.attributes.count("WEIGHTS_1"), 1u);
  EXPECT_EQ(primitive.attributes.count("WEIGHTS_2"), 0u);
  auto floats = [&](int accessor) {
    const tinygltf::Accessor& a = model.accessors[accessor];
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    const float* data = reinterpret_cast<const float*>(model.buffers[v.buffer].data.data() +
                                                       v.byteOffset + a.byteOffset);
    return std::vector<float>(data, data + a.count * 4);
  };
  const std::vector<float> w0 = floats(primitive.attributes.at("WEIGHTS_0"));
  const std::vector<float> w1 = floats(primitive.attributes.at("WEIGHTS_1"));
  size_t six = 0;
  for (size_t p = 0; p < w0.size() / 4; ++p) {
    float sum = 0.0f;
    size_t used = 0;
    for (size_t k = 0; k < 4; ++k) {
      sum += w0[p * 4 + k] + w1[p * 4 + k];
      used += (w0[p * 4 + k] > 0) + (w1[p * 4 + k] > 0);
    }
    EXPECT_NEAR(sum, 1.0f, 2e-7f) << "point " << p;
    six += used == 6;
  }
  EXPECT_EQ(six, 1u);
  // Names kept: every joint of the file is a node of the same name.
  for (int j = 0; j < 6; ++j) {
    const std::string name = "J" + std::to_string(j);
    EXPECT_TRUE(std::any_of(model.nodes.begin(), model.nodes.end(), [&](const tinygltf::Node& n) {
      return n.name == name;
    })) << name;
  }
}

// A mesh of points and no polygons is written as glTF's points (mode 0),
// which draws each vertex alone: as triangles without indices its
// vertices would be read three by three as faces it never had.
TEST(GltfWrite, AMeshWithoutPolygonsIsWrittenAsPoints) {
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/points-only.json", out = kWork + "/points-only.glb";
  WriteFileAtomically(in, R"({"orvaneScene": 2, "objects": [
    {"name": "R", "type": "chain", "joints": [[0, 0, 0], [2, 0, 0], [4, 0, 0]],
     "bones": [{"name": "B1"}, {"name": "B2"}]},
    {"name": "Dust", "type": "mesh", "points": [[1, 0.5, 0], [3, 0.5, 0], [2, -0.5, 0], [3, 1, 0]],
     "envelope": {"deformers": ["B1", "B2"], "weights": [[100, 0], [0, 100], [50, 50], [0, 100]]}}]})");
  Split(in, "B1", out);
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, out)) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  ASSERT_EQ(model.meshes[0].primitives.size(), 1u);
  const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
  EXPECT_EQ(primitive.mode, TINYGLTF_MODE_POINTS);
  EXPECT_EQ(primitive.indices, -1);
  EXPECT_EQ(model.accessors.at(primitive.attributes.at("POSITION")).count, 4u);
}

// Rows of weights that sum above 100, below it, and to it, written to glTF:
// each point's weights are divided by its own total, so each deformer keeps
// its share of the point. Points are matched by position, weights by the
// joint's name.
TEST(GltfWrite, EachPointsWeightsAreDividedByTheirOwnTotal) {
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/off-sums.json", out = kWork + "/off-sums.glb";
  const std::vector<Eigen::Vector3d> points{{1, 0.5, 0}, {3, 0.5, 0}, {5, 0.5, 0}, {2, -0.5, 0}};
  const std::vector<std::vector<double>> rows{{80, 50, 0}, {0, 45, 50}, {0, 0, 100}, {30, 30, 40}};
  WriteFileAtomically(in, R"({"orvaneScene": 1, "objects": [
    {"name": "R", "type": "chain", "joints": [[0, 0, 0], [2, 0, 0], [4, 0, 0], [6, 0, 0]],
     "bones": [{"name": "B1"}, {"name": "B2"}, {"name": "B3"}], "effector": {"name": "E"}},
    {"name": "Skin", "type": "mesh",
     "points": [[1, 0.5, 0], [3, 0.5, 0], [5, 0.5, 0], [2, -0.5, 0]],
     "polygons": [[0, 1, 2], [0, 3, 1]],
     "envelope": {"deformers": ["B1", "B2", "B3"],
                  "weights": [[80, 50, 0], [0, 45, 50], [0, 0, 100], [30, 30, 40]]}}],
    "selection": {"items": [{"name": "B2"}]}})");
  Split(in, "B2", out);

  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, out)) << error;
  ASSERT_EQ(model.skins.size(), 1u);
  const tinygltf::Skin& skin = model.skins[0];
  int skinned = -1;
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    if (model.nodes[n].skin == 0) skinned = static_cast<int>(n);
  }
  ASSERT_GE(skinned, 0);
  const tinygltf::Primitive& primitive = model.meshes.at(model.nodes[skinned].mesh).primitives[0];
  auto data = [&](int accessor) {
    const tinygltf::Accessor& a = model.accessors[accessor];
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    return std::make_pair(model.buffers[v.buffer].data.data() + v.byteOffset + a.byteOffset,
                          static_cast<size_t>(a.count));
  };
  const auto [position, count] = data(primitive.attributes.at("POSITION"));
  const float* xyz = reinterpret_cast<const float*>(position);
  std::vector<std::map<std::string, double>> written(count);
  for (size_t s = 0; primitive.attributes.count("WEIGHTS_" + std::to_string(s)); ++s) {
    const float* w = reinterpret_cast<const float*>(
        data(primitive.attributes.at("WEIGHTS_" + std::to_string(s))).first);
    const tinygltf::Accessor& ja =
        model.accessors[primitive.attributes.at("JOINTS_" + std::to_string(s))];
    const unsigned char* j = data(primitive.attributes.at("JOINTS_" + std::to_string(s))).first;
    for (size_t p = 0; p < count; ++p) {
      for (size_t k = 0; k < 4; ++k) {
        const size_t joint = ja.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                                 ? j[p * 4 + k]
                                 : reinterpret_cast<const uint16_t*>(j)[p * 4 + k];
        if (w[p * 4 + k] == 0.0f) continue;
        written[p][model.nodes.at(skin.joints.at(joint)).name] += w[p * 4 + k];
      }
    }
  }
  const char* names[] = {"B1", "B2", "B3"};
  for (size_t p = 0; p < points.size(); ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    size_t at = count;
    for (size_t q = 0; q < count; ++q) {
      if ((Eigen::Vector3d(xyz[q * 3], xyz[q * 3 + 1], xyz[q * 3 + 2]) - points[p]).norm() < 1e-6) {
        at = q;
      }
    }
    ASSERT_LT(at, count);
    double total = 0.0;
    for (double w : rows[p]) total += w;
    for (size_t d = 0; d < 3; ++d) {
      const auto found = written[at].find(names[d]);
      const double share = found == written[at].end() ? 0.0 : found->second;
      EXPECT_NEAR(share, rows[p][d] / total, 1e-7) << names[d];
    }
  }
}

// Scene files and rig files cross over, each step checked by the split.
TEST(GltfWrite, SceneFileToGltfToSceneFileKeepsTheRig) {
  const std::string glb = kWork + "/arm.glb", json = kWork + "/arm-from-glb.json";
  const RigFacts source = FactsOf(ORVANE_EXAMPLES "/arm.json");
  Split(ORVANE_EXAMPLES "/arm.json", "B1", glb);
  // The glTF reads back split: B1 now ends its chain, and the run writes
  // the split scene as it reads it.
  Split(glb, "", json);
  ExpectSameRig(source, FactsOf(json));
}

TEST(GltfWrite, FbxToSceneFileToGltfKeepsTheRig) {
  const std::string json = kWork + "/huesitos.json", glb = kWork + "/huesitos-from-json.glb";
  // The scene file keeps the FBX's centimetres, the glTF is in metres.
  const RigFacts source = InMetres(FactsOf(kModels + "/FBX/huesitos.fbx"), 0.01);
  Split(kModels + "/FBX/huesitos.fbx", "", json);
  Split(json, "Bone_002", glb);
  ExpectSameRig(source, FactsOf(glb));
}

}  // namespace
}  // namespace orvane::runner
