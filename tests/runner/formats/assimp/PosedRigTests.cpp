// Rig files saved posed through the runner: the pose is kept by convert to
// a scene file and to glTF, and a split compares at the bind pose and
// writes its glTF there. Every glTF written here is checked by the Khronos
// validator afterwards (CTest).
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "control/Host.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/record/HostSceneBuild.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/RigFacts.h"

namespace orvane::runner {
namespace {

const std::string kWork = ORVANE_RIG_WORK;
const std::string kModels = ORVANE_ASSIMP_MODELS;

// A -> B -> C -> D, bound straight up, saved with A turned about X and B
// about Z.
GltfRig PosedRig() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("D", rig.Add("C", b, {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  for (int j = 0; j < 4; ++j) rig.bindOverride.emplace_back(j, rig.Global(j));
  rig.nodes[a].rotation = Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitX());
  rig.nodes[b].rotation = Eigen::AngleAxisd(0.7, Eigen::Vector3d::UnitZ());
  return rig;
}

std::string PosedRigFile() {
  std::filesystem::create_directories(kWork + "/input");
  const std::string path = kWork + "/input/posed-rig.glb";
  WriteFileAtomically(path, PosedRig().Glb());
  return path;
}

bool ImportedPosed(const SceneInput& input) {
  return input.import &&
         std::any_of(input.import->events.begin(), input.import->events.end(),
                     [](const ImportEvent& e) { return e.rule == ImportRule::kPosedFile; });
}

// Reads in, builds it and writes it to out; returns what was written.
std::string Convert(const std::string& in, const std::string& out) {
  SceneInput input = ReadSceneInput(in);
  BuildHostScene(input.record, in);
  const std::string text = FormatSceneOutput(out, input.record, input.record.clips);
  WriteFileAtomically(out, text);
  return text;
}

RigFacts FactsOf(const std::string& path, bool* posed = nullptr) {
  SceneInput input = ReadSceneInput(path);
  if (posed) *posed = ImportedPosed(input);
  BuildHostScene(input.record, path);
  return ReadRigFacts();
}

// The posed points stand away from the points at rest: the file is posed.
bool Moves(const RigFacts& facts) {
  for (const auto& [mesh, points] : facts.posed) {
    for (size_t p = 0; p < points.size(); ++p) {
      if ((points[p] - facts.points.at(mesh)[p]).norm() > 1e-3 * facts.size.at(mesh)) return true;
    }
  }
  return false;
}

struct PosedCase {
  const char* name;
  std::function<std::string()> file;
};

void PrintTo(const PosedCase& c, std::ostream* out) { *out << c.name; }

class PosedFile : public testing::TestWithParam<PosedCase> {};

TEST_P(PosedFile, ConvertKeepsThePoseInSceneFilesAndInGltf) {
  const std::string in = GetParam().file();
  bool posed = false;
  const RigFacts source = FactsOf(in, &posed);
  EXPECT_TRUE(posed);
  EXPECT_TRUE(Moves(source));

  // The scene file keeps the pose and the bind poses, load after save
  // giving the same bytes.
  const std::string json = kWork + "/" + GetParam().name + "-posed.json";
  const std::string saved = Convert(in, json);
  const RigFacts fromJson = FactsOf(json);
  ExpectSameRig(source, fromJson);
  ExpectSamePoints(source.posed, fromJson.posed, source.size);
  const std::string again = kWork + "/" + GetParam().name + "-posed-again.json";
  EXPECT_EQ(Convert(json, again), saved);
  EXPECT_EQ(Convert(again, json), saved);

  // glTF keeps the node poses and the bind poses: it reads back posed.
  const std::string glb = kWork + "/" + GetParam().name + "-posed.glb";
  Convert(in, glb);
  bool glbPosed = false;
  const RigFacts fromGlb = FactsOf(glb, &glbPosed);
  EXPECT_TRUE(glbPosed);
  ExpectSameRig(source, fromGlb);
  ExpectSamePoints(source.posed, fromGlb.posed, source.size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PosedFile,
    testing::Values(PosedCase{"small", PosedRigFile},
                    PosedCase{"anim_test", [] { return kModels + "/X/anim_test.x"; }},
                    PosedCase{"simple_skin",
                              [] { return kModels + "/glTF2/simple_skin/simple_skin.gltf"; }}),
    [](const testing::TestParamInfo<PosedCase>& info) { return std::string(info.param.name); });

// Each skin joint's global pose, from the nodes of a glTF file, times its
// inverse bind matrix: the identity when the skin stands at its bind pose.
std::vector<Eigen::Matrix4d> JointsTimesInverseBinds(const std::string& path) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    for (int c : model.nodes[n].children) parent[c] = static_cast<int>(n);
  }
  std::function<Eigen::Affine3d(int)> global = [&](int n) {
    const tinygltf::Node& node = model.nodes[n];
    Eigen::Affine3d local = Eigen::Affine3d::Identity();
    if (node.matrix.size() == 16) {
      local.matrix() = Eigen::Map<const Eigen::Matrix4d>(node.matrix.data());
    } else {
      if (node.translation.size() == 3)
        local.translate(
            Eigen::Vector3d(node.translation[0], node.translation[1], node.translation[2]));
      if (node.rotation.size() == 4)
        local.rotate(Eigen::Quaterniond(node.rotation[3], node.rotation[0], node.rotation[1],
                                        node.rotation[2]));
      if (node.scale.size() == 3)
        local.scale(Eigen::Vector3d(node.scale[0], node.scale[1], node.scale[2]));
    }
    return parent[n] < 0 ? local : global(parent[n]) * local;
  };
  std::vector<Eigen::Matrix4d> products;
  for (const tinygltf::Skin& skin : model.skins) {
    const tinygltf::Accessor& a = model.accessors[skin.inverseBindMatrices];
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    const float* data = reinterpret_cast<const float*>(model.buffers[v.buffer].data.data() +
                                                       v.byteOffset + a.byteOffset);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      const Eigen::Matrix4d inverseBind =
          Eigen::Map<const Eigen::Matrix4f>(data + 16 * j).cast<double>();
      products.push_back(global(skin.joints[j]).matrix() * inverseBind);
    }
  }
  return products;
}

TEST(PosedSplit, ComparesAtTheBindPoseAndWritesTheGltfThere) {
  const std::string in = PosedRigFile(), out = kWork + "/posed-rig-split.glb";
  const RigFacts source = FactsOf(in);
  SplitOptions options;
  options.scene = in;
  options.selection.nodes.push_back("B");
  options.out = out;
  options.module = ORVANE_MODULE_PATH;
  std::ostringstream report, errors;
  ASSERT_EQ(RunSplit(options, report, errors), kExitOk) << report.str() << errors.str();
  const std::string text = report.str();
  EXPECT_NE(text.find("rule posed file:"), std::string::npos) << text;
  EXPECT_NE(text.find("NOTE: the rig stood away from its bind pose: "), std::string::npos) << text;
  EXPECT_NE(text.find("compared with the scene put at its bind pose"), std::string::npos) << text;
  // The NOTE lists the deformers the file poses, none that stands off its
  // bind pose by the file's float32 rounding alone.
  const size_t note = text.find("NOTE: the rig stood away");
  const std::string line = text.substr(note, text.find('\n', note) - note);
  const std::string turned = " away, turned ";
  size_t listed = 0;
  for (size_t at = line.find(turned); at != std::string::npos; at = line.find(turned, at + 1)) {
    const size_t open = line.rfind('(', at);
    ASSERT_NE(open, std::string::npos) << line;
    const double away = std::stod(line.substr(open + 1, at - open - 1));
    const double degrees = std::stod(line.substr(at + turned.size()));
    EXPECT_TRUE(away > 1e-4 || degrees > 1e-3) << line;
    ++listed;
  }
  EXPECT_GT(listed, 0u) << line;
  EXPECT_NE(text.find("All checks passed"), std::string::npos) << text;
  EXPECT_NE(text.find("(new)"), std::string::npos) << text;

  // Every joint stands at its bind pose, as the inverse bind matrices say.
  const std::vector<Eigen::Matrix4d> products = JointsTimesInverseBinds(out);
  EXPECT_FALSE(products.empty());
  for (const Eigen::Matrix4d& m : products) {
    EXPECT_LT((m - Eigen::Matrix4d::Identity()).cwiseAbs().maxCoeff(), 1e-5) << m;
  }
  // It reads back unposed, the same rig at rest.
  bool posed = true;
  const RigFacts again = FactsOf(out, &posed);
  EXPECT_FALSE(posed);
  EXPECT_FALSE(Moves(again));
  ExpectSameRig(source, again);
}

}  // namespace
}  // namespace orvane::runner
