// A rig file converted and split through the runner comes back as the
// file's own skeleton plus the split, read back with tinygltf and judged by
// glTF's own skinning formula in double precision against the source
// file, at rest and in a pose given to the joints by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "runner/cli/ConvertCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/record/FileSkeleton.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/GltfSkinning.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

const std::string kWork = std::string(ORVANE_RIG_WORK) + "/file-skeleton";

std::string Write(const std::string& name, const GltfRig& rig) {
  fs::create_directories(kWork);
  const std::string path = kWork + "/" + name + ".glb";
  WriteFileAtomically(path, rig.Glb());
  return path;
}

void Convert(const std::string& in, const std::string& out) {
  ConvertOptions options;
  options.in = in;
  options.out = out;
  options.force = true;
  std::ostringstream report, errors;
  ASSERT_EQ(RunConvert(options, report, errors), kExitOk) << report.str() << errors.str();
}

void Split(const std::string& in, const std::string& select, const std::string& out) {
  SplitOptions options;
  options.scene = in;
  options.out = out;
  options.force = true;
  options.module = ORVANE_MODULE_PATH;
  options.selection.nodes = {select};
  std::ostringstream report, errors;
  ASSERT_EQ(RunSplit(options, report, errors), kExitOk) << report.str() << errors.str();
  EXPECT_NE(report.str().find("All checks passed"), std::string::npos) << report.str();
  EXPECT_EQ(report.str().find("NOTE:"), std::string::npos) << report.str();
}

// A pose by joint name, the same whatever frames the joints have.
JointTurns PoseOf(const std::vector<std::string>& joints) {
  JointTurns turns;
  double angle = 0.3;
  for (const std::string& joint : joints) {
    turns[joint] = Eigen::AngleAxisd(angle, Eigen::Vector3d(1, 2, 3).normalized()).matrix();
    angle += 0.25;
  }
  return turns;
}

void ExpectSameDeformation(const std::string& source, const std::string& written,
                           const JointTurns& turns, const char* when) {
  const GltfSkinnedFile a = SkinGltfFile(source, turns), b = SkinGltfFile(written, turns);
  ASSERT_EQ(a.points.size(), b.points.size()) << when;
  for (const auto& [mesh, points] : a.points) {
    auto it = b.points.find(mesh);
    ASSERT_NE(it, b.points.end()) << when << ": " << mesh;
    ASSERT_EQ(points.size(), it->second.size()) << when << ": " << mesh;
    const double limit = 1e-6 * SizeOf(points);
    for (size_t p = 0; p < points.size(); ++p) {
      EXPECT_LE((points[p] - it->second[p]).norm(), limit)
          << when << ": " << mesh << " point " << p;
    }
  }
}

// The nodes that are no skinned mesh (glTF asks those to be top nodes), by
// name with their parents' names ("" for a top node), depth first with
// siblings in the file's order, as an outliner lists them.
using Nodes = std::vector<std::pair<std::string, std::string>>;
Nodes Skeleton(const std::string& path) {
  const GltfSkinnedFile file = SkinGltfFile(path);
  std::map<std::string, std::vector<const GltfNodeFacts*>> children;
  for (const GltfNodeFacts& n : file.nodes) {
    if (!n.skinned) children[n.parent].push_back(&n);
  }
  Nodes nodes;
  std::vector<const GltfNodeFacts*> stack(children[""].rbegin(), children[""].rend());
  while (!stack.empty()) {
    const GltfNodeFacts* n = stack.back();
    stack.pop_back();
    nodes.emplace_back(n->name, n->parent);
    const auto& below = children[n->name];
    stack.insert(stack.end(), below.rbegin(), below.rend());
  }
  return nodes;
}

// A split file read back and written again, as glTF and through the scene
// format, keeps the split's joints: the same nodes, names, parents and
// deformation.
void ExpectSplitSurvivesRoundTrips(const std::string& split, const std::string& name,
                                   const JointTurns& turns) {
  const std::string glb = kWork + "/" + name + "-split-again.glb";
  const std::string scene = kWork + "/" + name + "-split-scene.json";
  const std::string fromScene = kWork + "/" + name + "-split-from-scene.glb";
  Convert(split, glb);
  Convert(split, scene);
  Convert(scene, fromScene);
  for (const std::string& written : {glb, fromScene}) {
    EXPECT_EQ(Skeleton(written), Skeleton(split)) << written;
    ExpectSameDeformation(split, written, {}, "split read back, at rest");
    ExpectSameDeformation(split, written, turns, "split read back, posed");
  }
  // And once more: a round trip adds nothing.
  const std::string twice = kWork + "/" + name + "-split-twice.glb";
  Convert(glb, twice);
  EXPECT_EQ(Skeleton(twice), Skeleton(split));
}

struct FaithfulCase {
  const char* name;
  std::function<GltfRig()> make;
  const char* split;               // a joint by its name in the file
  std::vector<std::string> posed;  // joints the pose turns
};

class FaithfulGltf : public testing::TestWithParam<FaithfulCase> {};

// Convert and split: the file's nodes, names and parents, plus two per
// split; the same deformation at rest and posed.
TEST_P(FaithfulGltf, ConvertAndSplitComeBackAsTheFileDeformedAsTheFileIs) {
  const FaithfulCase& c = GetParam();
  const std::string source = Write(std::string(c.name) + "-source", c.make());
  const std::string converted = kWork + "/" + c.name + "-converted.glb";
  const std::string split = kWork + "/" + c.name + "-split.glb";
  Convert(source, converted);
  Split(source, c.split, split);
  const Nodes skeleton = Skeleton(source);
  EXPECT_EQ(Skeleton(converted), skeleton);
  // The split adds the upper chain's new effector and the lower chain's
  // root between the split joint and the next: with them taken out, what
  // hung below them hangs under the split joint again, in the same order.
  std::map<std::string, std::string> parentOf;
  for (const auto& [name, parent] : Skeleton(split)) parentOf[name] = parent;
  std::set<std::string> names;
  for (const auto& node : skeleton) names.insert(node.first);
  Nodes folded;
  size_t added = 0;
  for (const auto& [name, parent] : Skeleton(split)) {
    if (!names.count(name)) {
      ++added;
      continue;
    }
    std::string up = parent;
    while (!up.empty() && !names.count(up)) up = parentOf.at(up);
    folded.emplace_back(name, up);
  }
  EXPECT_EQ(added, 2u);
  EXPECT_EQ(folded, skeleton);
  for (const std::string& written : {converted, split}) {
    ExpectSameDeformation(source, written, {}, "at rest");
    ExpectSameDeformation(source, written, PoseOf(c.posed), "posed");
  }
  // A convert of a convert gives the same file back.
  const std::string again = kWork + "/" + c.name + "-again.glb";
  Convert(converted, again);
  EXPECT_EQ(Skeleton(again), skeleton);
  ExpectSameDeformation(source, again, PoseOf(c.posed), "posed, converted twice");
  ExpectSplitSurvivesRoundTrips(split, c.name, PoseOf(c.posed));
}

INSTANTIATE_TEST_SUITE_P(
    SmallRigs, FaithfulGltf,
    testing::Values(
        // An armature moved and turned above the skeleton, the skinned mesh
        // node with a pose of its own, names holding '.'.
        FaithfulCase{"moved-armature",
                     &GltfRig::MovedArmature,
                     "Leg.L",
                     {"Hip", "Spine.001", "Leg.L", "Knee.L"}},
        // A branch: the chain continues through the spine, the leg branches.
        FaithfulCase{"branch", &GltfRig::Branch, "Spine", {"Hip", "Spine", "Leg"}},
        // Several top nodes beside the skeleton (which assimp holds
        // under a root of its own), and a branch that comes first in the
        // file: written in the file's order, the file's top nodes on top.
        // A non-uniform scale on the top joint (as Blender's exporter
        // puts an armature object's scale), turned too.
        FaithfulCase{
            "scaled-top-joint", &GltfRig::ScaledTopJoint, "Spine", {"Hip", "Spine", "Leg"}},
        FaithfulCase{"top-nodes",
                     &GltfRig::TopNodesAndBranchFirst,
                     "Spine",
                     {"Hip", "Leg", "Spine", "Chest"}}),
    [](const testing::TestParamInfo<FaithfulCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

class UnevenlyPosedJoint : public testing::TestWithParam<const char*> {};

// A file posed with a non-uniform scale that its bind pose lacks, on the
// top joint or between joints: its convert deforms as the file does in
// its pose, and its split at every bone passes its checks and reads back
// with the file's nodes plus two.
TEST_P(UnevenlyPosedJoint, ConvertsAsTheFileDeformsAndEverySplitReadsBack) {
  const std::string joint = GetParam();
  GltfRig rig = GltfRig::Branch();
  for (int j : rig.joints) rig.bindOverride.emplace_back(j, rig.Global(j));
  for (RigNode& n : rig.nodes) {
    if (n.name == joint) n.scale = {1.2, 1.0, 0.9};
  }
  const std::string source = Write("uneven-" + joint, rig);
  const std::string converted = kWork + "/uneven-" + joint + "-converted.glb";
  Convert(source, converted);
  EXPECT_EQ(Skeleton(converted), Skeleton(source));
  ExpectSameDeformation(source, converted, {}, "in the file's pose");
  for (const char* bone : {"Hip", "Spine"}) {
    SCOPED_TRACE(bone);
    const std::string split = kWork + "/uneven-" + joint + "-split-" + bone + ".glb";
    SplitOptions options;
    options.scene = source;
    options.out = split;
    options.force = true;
    options.module = ORVANE_MODULE_PATH;
    options.selection.nodes = {bone};
    std::ostringstream report, errors;
    ASSERT_EQ(RunSplit(options, report, errors), kExitOk) << report.str() << errors.str();
    EXPECT_EQ(Skeleton(split).size(), Skeleton(source).size() + 2);
    Convert(split, kWork + "/uneven-" + joint + "-split-again.glb");
  }
}

INSTANTIATE_TEST_SUITE_P(SmallRigs, UnevenlyPosedJoint, testing::Values("Hip", "Spine"));

// huesitos.fbx split at each of its bones, selected by the file's names:
// the import deforms as the file does, so no split gives a NOTE, and each
// split file reads back split.
// huesitos.fbx's bones, its `_end` leaf bones (LimbNodes that skin
// nothing) among them, come back as joints of the skin, so that a DCC sees
// the same bones; a split's two new joints take no weight, and every bone
// keeps its own.
TEST(FileSkeleton, HuesitosBonesAreTheSkinsJointsAndASplitsNewJointsWeighNothing) {
  const std::string in = std::string(ORVANE_ASSIMP_MODELS) + "/FBX/huesitos.fbx";
  fs::create_directories(kWork);
  const std::string converted = kWork + "/huesitos-converted.glb";
  Convert(in, converted);
  const GltfSkinnedFile file = SkinGltfFile(converted);
  std::set<std::string> names;
  for (const GltfNodeFacts& n : file.nodes) {
    names.insert(n.name);
    if (n.name.rfind("Bone", 0) == 0) {
      EXPECT_TRUE(n.joint) << n.name;
    }
  }
  EXPECT_TRUE(names.count("Bone.006_end") && names.count("Bone.008_end"));
  for (const char* bone : {"Bone.002", "Bone.004"}) {
    SCOPED_TRACE(bone);
    const std::string split = kWork + "/huesitos-weights-" + std::string(bone) + ".glb";
    Split(in, bone, split);
    const GltfSkinnedFile s = SkinGltfFile(split);
    size_t added = 0;
    for (const GltfNodeFacts& n : s.nodes) {
      if (names.count(n.name)) continue;
      ++added;
      EXPECT_TRUE(n.joint) << n.name;
      EXPECT_EQ(s.weights.count(n.name) ? s.weights.at(n.name) : 0.0, 0.0) << n.name;
    }
    EXPECT_EQ(added, 2u);
    for (const auto& [joint, weight] : file.weights) {
      EXPECT_NEAR(s.weights.count(joint) ? s.weights.at(joint) : 0.0, weight, 1e-4) << joint;
    }
  }
}

TEST(FileSkeleton, HuesitosSplitsAtEveryBoneWithoutANote) {
  const std::string in = std::string(ORVANE_ASSIMP_MODELS) + "/FBX/huesitos.fbx";
  // Its own folder: the outputs' folder is checked before each run.
  fs::create_directories(kWork);
  for (const char* bone :
       {"Bone", "Bone.001", "Bone.002", "Bone.003", "Bone.004", "Bone.005", "Bone.007"}) {
    const std::string split = kWork + "/huesitos-" + bone + ".glb";
    Split(in, bone, split);
    ExpectSplitSurvivesRoundTrips(split, std::string("huesitos-") + bone,
                                  PoseOf({"Bone", "Bone.001", bone, "Bone.007"}));
  }
}

}  // namespace
}  // namespace orvane::runner
