// Clips through a split and back to glTF: small animated rigs written with
// tinygltf, one per case, and the animated test models, split at a bone
// with a child. The written file, read back with tinygltf, is judged by the
// glTF definition of animation and skinning in double precision
// (GltfAnimation.h) against the file it came from.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/GltfAnimation.h"
#include "tests/runner/support/GltfBuffers.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/SplitRun.h"

namespace orvane::runner {
namespace {

const std::string kWork = ORVANE_RIG_WORK;
const std::string kModels = ORVANE_ASSIMP_MODELS;

// One keyed property of a hand-made clip.
struct Keys {
  std::string node;
  std::string path;  // translation, rotation, scale
  std::string interpolation = "LINEAR";
  std::vector<float> times;
  std::vector<float> values;  // per key, or in-tangent, value, out-tangent for CUBICSPLINE
};

std::vector<float> Turn(double degrees, const Eigen::Vector3d& axis) {
  const Eigen::Quaterniond q(Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized()));
  return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The rig's .glb with one animation of the given keys.
std::string AnimatedGlb(const GltfRig& rig, const std::string& clip,
                        const std::vector<Keys>& keys) {
  tinygltf::Model model = rig.Model();
  tinygltf::Animation animation;
  animation.name = clip;
  for (const Keys& k : keys) {
    tinygltf::AnimationSampler sampler;
    sampler.input = AppendFloats(model, k.times, TINYGLTF_TYPE_SCALAR, 1);
    model.accessors[size_t(sampler.input)].minValues = {k.times.front()};
    model.accessors[size_t(sampler.input)].maxValues = {k.times.back()};
    const bool rotation = k.path == "rotation";
    sampler.output = AppendFloats(
        model, k.values, rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, rotation ? 4 : 3);
    sampler.interpolation = k.interpolation;
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    for (size_t n = 0; n < model.nodes.size(); ++n) {
      if (model.nodes[n].name == k.node) channel.target_node = static_cast<int>(n);
    }
    channel.target_path = k.path;
    animation.channels.push_back(channel);
  }
  model.animations.push_back(animation);
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  writer.WriteGltfSceneToStream(&model, out, false, true);
  return out.str();
}

// A chain A-B-C-D up the Y axis, each joint skinning points of its own.
GltfRig Chain() {
  GltfRig rig;
  const int a = rig.Add("A", -1, {0, 0, 0});
  const int b = rig.Add("B", a, {0, 1, 0});
  const int c = rig.Add("C", b, {0, 1, 0});
  rig.Add("D", c, {0, 1, 0});
  rig.SkinEachJoint();
  return rig;
}

// A chain where L sits at A's place (a zero-length link) and turns:
//   A (0,0,0) - L (0,0,0) - B (0,1,0) - C (0,2,0)
GltfRig ZeroLengthLink() {
  GltfRig rig;
  const int a = rig.Add("A", -1, {0, 0, 0});
  const int l = rig.Add("L", a, {0, 0, 0});
  const int b = rig.Add("B", l, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.SkinEachJoint();
  return rig;
}

struct ClipCase {
  const char* name;
  std::function<GltfRig()> rig;
  std::vector<Keys> keys;
  const char* select;
  bool sampled = false;           // the clip moves a new parent path: sampled, its stray reported
  double sampledTolerance = 0.2;  // how far a sampled clip may stray between keys
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

const Eigen::Vector3d kZ = Eigen::Vector3d::UnitZ(), kX = Eigen::Vector3d::UnitX();

const ClipCase kCases[] = {
    // Parent and child keyed at different times.
    {"keys_apart",
     Chain,
     {{"A", "translation", "LINEAR", {0, 3}, {0, 0, 0, 0.5f, 0, -1}},
      {"B", "rotation", "LINEAR", {0, 1, 2}, Join({Turn(0, kZ), Turn(40, kZ), Turn(-30, kX)})},
      {"C",
       "rotation",
       "LINEAR",
       {0.5f, 1.5f, 2.5f},
       Join({Turn(10, kX), Turn(-50, kZ), Turn(20, kZ)})}},
     "B"},
    // Steps: each key holds until the next.
    {"step",
     Chain,
     {{"B", "rotation", "STEP", {0, 1, 2}, Join({Turn(0, kZ), Turn(35, kZ), Turn(-60, kZ)})},
      {"C", "translation", "STEP", {0, 1.5f}, {0, 1, 0, 0.3f, 1.2f, 0}}},
     "B"},
    // A scale channel on the bone after the split.
    {"scale",
     Chain,
     {{"C", "scale", "LINEAR", {0, 1, 2}, {1, 1, 1, 1.5f, 1.5f, 1.5f, 0.8f, 0.8f, 0.8f}},
      {"B", "rotation", "LINEAR", {0, 2}, Join({Turn(0, kZ), Turn(45, kZ)})}},
     "B"},
    // Keys more than half a turn apart: glTF goes the shorter way, and so
    // must the re-keyed clip.
    {"past_half_turn",
     Chain,
     {{"C", "rotation", "LINEAR", {0, 1, 2}, Join({Turn(0, kZ), Turn(200, kZ), Turn(390, kZ)})}},
     "B"},
    // Cubic splines with their tangents.
    {"cubic",
     Chain,
     {{"C",
       "rotation",
       "CUBICSPLINE",
       {0, 1},
       Join({{0, 0, 0, 0},
             Turn(0, kZ),
             {0, 0, 0.3f, 0},
             {0, 0, 0.2f, -0.1f},
             Turn(50, kZ),
             {0, 0, 0, 0}})},
      {"C",
       "translation",
       "CUBICSPLINE",
       {0, 1},
       {0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 0, 0.2f, 0, 0.2f, 1.1f, 0, 0, 0, 0}}},
     "B"},
    // A zero-length link that turns keeps its points' motion; what hangs
    // below it is sampled at import, with the stray reported.
    {"zero_length_link",
     ZeroLengthLink,
     {{"L", "rotation", "LINEAR", {0, 1}, Join({Turn(0, kZ), Turn(60, kZ)})}},
     "B",
     true},
    // The same link turning on a spline that eases in and out (no tangent
    // at either key, so that it meets the straight line halfway): what hangs
    // below is sampled finely enough to follow the spline.
    {"cubic_zero_length_link",
     ZeroLengthLink,
     {{"L",
       "rotation",
       "CUBICSPLINE",
       {0, 1, 2},
       Join({{0, 0, 0, 0},
             Turn(0, kZ),
             {0, 0, 0, 0},
             {0, 0, 0, 0},
             Turn(70, kZ),
             {0, 0, 0, 0},
             {0, 0, 0, 0},
             Turn(-20, kZ),
             {0, 0, 0, 0}})}},
     "B",
     true,
     2e-5},
};

class AnimatedRig : public testing::TestWithParam<ClipCase> {};

double MaxDifference(const Eigen::Affine3d& a, const Eigen::Affine3d& b) {
  return (a.matrix() - b.matrix()).topRows<3>().cwiseAbs().maxCoeff();
}

TEST_P(AnimatedRig, SplitKeepsEveryJointsMotionAndTheSkinAtEveryKeyAndBetween) {
  const ClipCase& c = GetParam();
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/clip-" + c.name + ".glb";
  const std::string out = kWork + "/clip-" + c.name + "-split.glb";
  WriteFileAtomically(in, AnimatedGlb(c.rig(), "Move", c.keys));
  const SplitRun run = RunSplitOf(in, out, c.select);
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  const std::string& text = run.report;
  EXPECT_NE(text.find("Clip \"Move\""), std::string::npos) << text;
  EXPECT_EQ(text.find("sampled at their nodes' key times") != std::string::npos, c.sampled) << text;

  const GltfFile source = ReadGltfFile(in), split = ReadGltfFile(out);
  const int a0 = AnimationNamed(source, "Move"), a1 = AnimationNamed(split, "Move");
  ASSERT_GE(a1, 0);
  const std::vector<double> times = TimesToCheck(AnimationKeyTimes(source, a0), 100);
  // Joints may take a frame of their own in the scene (a bone's axis along
  // it): their motion from the first time on is what must be kept.
  const std::vector<Eigen::Affine3d> first0 = NodeGlobalsAt(source, a0, times.front());
  const std::vector<Eigen::Affine3d> first1 = NodeGlobalsAt(split, a1, times.front());
  double worstJoint = 0.0, worstPoint = 0.0;
  for (double t : times) {
    const std::vector<Eigen::Affine3d> g0 = NodeGlobalsAt(source, a0, t);
    const std::vector<Eigen::Affine3d> g1 = NodeGlobalsAt(split, a1, t);
    for (size_t n = 0; n < source.model.nodes.size(); ++n) {
      const int m = NodeNamed(split, source.model.nodes[n].name);
      if (source.model.nodes[n].mesh >= 0) continue;
      ASSERT_GE(m, 0) << source.model.nodes[n].name;
      const Eigen::Affine3d motion0 = g0[n] * first0[n].inverse();
      const Eigen::Affine3d motion1 = g1[size_t(m)] * first1[size_t(m)].inverse();
      worstJoint = std::max(worstJoint, MaxDifference(motion0, motion1));
    }
    const std::vector<Eigen::Vector3d> p0 = SkinnedPointsAt(source, a0, t);
    const std::vector<Eigen::Vector3d> p1 = SkinnedPointsAt(split, a1, t);
    ASSERT_EQ(p0.size(), p1.size());
    for (size_t p = 0; p < p0.size(); ++p)
      worstPoint = std::max(worstPoint, (p0[p] - p1[p]).norm());
  }
  // Float32 files: the skeleton is about 3 units tall.
  // A sampled clip strays between keys by what the import report says.
  const double tolerance = c.sampled ? c.sampledTolerance : 2e-5;
  EXPECT_LE(worstJoint, tolerance) << text;
  EXPECT_LE(worstPoint, tolerance) << text;
  if (!c.sampled) {
    EXPECT_NE(text.find("All checks passed"), std::string::npos) << text;
  }

  // The new chain's root and the effector above it stand still in their
  // parents: no channel keys them.
  const std::string lower = "root";  // the chain the import starts at the top joint is "root"
  for (const tinygltf::AnimationChannel& channel : split.model.animations[size_t(a1)].channels) {
    const std::string& name = split.model.nodes[size_t(channel.target_node)].name;
    EXPECT_EQ(name.rfind("eff", 0), std::string::npos) << name << " is keyed";
    EXPECT_TRUE(name == lower || name.rfind("root", 0) != 0) << name << " is keyed";
  }
}

// A rig saved posed: every joint stands away from where the mesh was bound,
// and the clip keys only some properties of some joints, so the others hold
// the posed file's values. The split is written at the bind pose; its clip
// must still move every original joint's skin matrix and every skinned
// point as the file's clip does, at every key and between keys.
TEST(PosedAnimatedRig, SplitPlaysTheClipAsTheFileDefinesItNotFromTheBindPose) {
  GltfRig rig = Chain();
  for (size_t j = 0; j < rig.joints.size(); ++j)
    rig.bindOverride.emplace_back(rig.joints[j], rig.Global(rig.joints[j]));
  const double turns[] = {20, 30, -25, 15};
  const Eigen::Vector3d axes[] = {kX, kZ, kX, kZ};
  for (size_t n = 0; n < 4; ++n)
    rig.nodes[n].rotation = Eigen::AngleAxisd(turns[n] * M_PI / 180.0, axes[n]);
  rig.nodes[2].translation = {0.2, 1.1, 0};
  const std::vector<Keys> keys = {
      {"B", "rotation", "LINEAR", {0, 1, 2}, Join({Turn(30, kZ), Turn(60, kZ), Turn(-10, kX)})},
      {"C", "translation", "LINEAR", {0.5f, 1.5f}, {0.2f, 1.1f, 0, 0.3f, 1.2f, 0}}};
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/clip-posed.glb";
  const std::string out = kWork + "/clip-posed-split.glb";
  WriteFileAtomically(in, AnimatedGlb(rig, "Move", keys));
  const SplitRun run = RunSplitOf(in, out, "B");
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  const std::string& text = run.report;
  EXPECT_NE(text.find("All checks passed"), std::string::npos) << text;

  const GltfFile source = ReadGltfFile(in), split = ReadGltfFile(out);
  const int a0 = AnimationNamed(source, "Move"), a1 = AnimationNamed(split, "Move");
  ASSERT_GE(a1, 0);
  double worstJoint = 0.0, worstPoint = 0.0;
  for (double t : TimesToCheck(AnimationKeyTimes(source, a0), 100)) {
    const std::map<std::string, Eigen::Affine3d> j0 = JointMatricesAt(source, a0, t);
    const std::map<std::string, Eigen::Affine3d> j1 = JointMatricesAt(split, a1, t);
    for (const auto& [name, matrix] : j0) {
      auto it = j1.find(name);
      ASSERT_NE(it, j1.end()) << name;
      worstJoint = std::max(worstJoint, MaxDifference(matrix, it->second));
    }
    const std::vector<Eigen::Vector3d> p0 = SkinnedPointsAt(source, a0, t);
    const std::vector<Eigen::Vector3d> p1 = SkinnedPointsAt(split, a1, t);
    ASSERT_EQ(p0.size(), p1.size());
    for (size_t p = 0; p < p0.size(); ++p)
      worstPoint = std::max(worstPoint, (p0[p] - p1[p]).norm());
  }
  // Float32 files: the skeleton is about 3 units tall.
  EXPECT_LE(worstJoint, 2e-5) << text;
  EXPECT_LE(worstPoint, 2e-5) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatedRig, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::runner

namespace orvane::runner {
namespace {

// A scene file's clip of LINEAR, STEP and CUBICSPLINE channels: the glTF
// written of the scene as it is and the glTF written of its split move
// every node of the scene and every skinned point alike, by the glTF
// definition, at every key and between.
TEST(SceneFileClip, StepAndCubicChannelsSplitExactlyIntoGltf) {
  const std::string scene = std::string(ORVANE_RUNNER_TEST_SCENES) + "/animated-steps.json";
  const std::string whole = kWork + "/clip-steps.glb", split = kWork + "/clip-steps-split.glb";
  for (const auto& [select, out] : {std::pair<std::string, std::string>{"B3", whole},
                                    std::pair<std::string, std::string>{"B2", split}}) {
    // B3 is the last bone: nothing is split.
    const SplitRun run = RunSplitOf(scene, out, select);
    ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  }
  const GltfFile a = ReadGltfFile(whole), b = ReadGltfFile(split);
  const int clipA = AnimationNamed(a, "Steps"), clipB = AnimationNamed(b, "Steps");
  ASSERT_GE(clipB, 0);
  std::set<std::string> interpolations;
  for (const auto& sampler : b.model.animations[size_t(clipB)].samplers) {
    interpolations.insert(sampler.interpolation);
  }
  EXPECT_EQ(interpolations, (std::set<std::string>{"LINEAR", "STEP", "CUBICSPLINE"}));
  for (double t : TimesToCheck(AnimationKeyTimes(a, clipA), 100)) {
    const std::vector<Eigen::Affine3d> ga = NodeGlobalsAt(a, clipA, t);
    const std::vector<Eigen::Affine3d> gb = NodeGlobalsAt(b, clipB, t);
    for (size_t n = 0; n < a.model.nodes.size(); ++n) {
      const int m = NodeNamed(b, a.model.nodes[n].name);
      ASSERT_GE(m, 0) << a.model.nodes[n].name;
      EXPECT_LE(MaxDifference(ga[n], gb[size_t(m)]), 1e-5) << a.model.nodes[n].name << " at " << t;
    }
    const std::vector<Eigen::Vector3d> pa = SkinnedPointsAt(a, clipA, t);
    const std::vector<Eigen::Vector3d> pb = SkinnedPointsAt(b, clipB, t);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t p = 0; p < pa.size(); ++p) EXPECT_LE((pa[p] - pb[p]).norm(), 1e-5) << t;
  }
}

}  // namespace
}  // namespace orvane::runner

namespace orvane::runner {
namespace {

void Write(const std::string& in, const std::string& select, const std::string& out) {
  const SplitRun run = RunSplitOf(in, out, select);
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  EXPECT_NE(run.report.find("All checks passed"), std::string::npos) << run.report;
}

// Every node of a and the node of the same name in b move alike (from the
// first time on: a node may take a frame of its own) and the skins deform
// alike, within tolerance, at every key of a's clip and 100 times between.
void ExpectSameMotion(const std::string& pathA, const std::string& pathB, double tolerance) {
  const GltfFile a = ReadGltfFile(pathA), b = ReadGltfFile(pathB);
  ASSERT_FALSE(a.model.animations.empty());
  for (size_t clip = 0; clip < a.model.animations.size(); ++clip) {
    const int ca = static_cast<int>(clip);
    // A clip without a name is named by its place.
    std::string name = a.model.animations[clip].name;
    if (name.empty()) name = "clip " + std::to_string(clip + 1);
    const int cb = AnimationNamed(b, name);
    ASSERT_GE(cb, 0) << name;
    const std::vector<double> times = TimesToCheck(AnimationKeyTimes(a, ca), 100);
    const std::vector<Eigen::Affine3d> firstA = NodeGlobalsAt(a, ca, times.front());
    const std::vector<Eigen::Affine3d> firstB = NodeGlobalsAt(b, cb, times.front());
    double worst = 0.0, worstPoint = 0.0;
    for (double t : times) {
      const std::vector<Eigen::Affine3d> ga = NodeGlobalsAt(a, ca, t), gb = NodeGlobalsAt(b, cb, t);
      for (size_t n = 0; n < a.model.nodes.size(); ++n) {
        const int m = NodeNamed(b, a.model.nodes[n].name);
        if (m < 0 || a.model.nodes[n].mesh >= 0) continue;
        worst = std::max(worst, MaxDifference(ga[n] * firstA[n].inverse(),
                                              gb[size_t(m)] * firstB[size_t(m)].inverse()));
      }
      const std::vector<Eigen::Vector3d> pa = SkinnedPointsAt(a, ca, t),
                                         pb = SkinnedPointsAt(b, cb, t);
      ASSERT_EQ(pa.size(), pb.size());
      for (size_t p = 0; p < pa.size(); ++p)
        worstPoint = std::max(worstPoint, (pa[p] - pb[p]).norm());
    }
    EXPECT_LE(worst, tolerance) << a.model.animations[clip].name;
    EXPECT_LE(worstPoint, tolerance) << a.model.animations[clip].name;
  }
}

// huesitos.fbx split at a bone with a child plays its clip as the same
// file converted whole does; simple_skin.gltf, whose animated joint sits at
// its parent's place, converts with its clip as the file plays it.
TEST(AnimatedTestModel, HuesitosSplitPlaysItsClipAsTheWholeFileDoes) {
  const std::string in = kModels + "/FBX/huesitos.fbx";
  const std::string whole = kWork + "/huesitos-clip.glb",
                    split = kWork + "/huesitos-clip-split.glb";
  Write(in, "", whole);
  Write(in, "Bone.002", split);
  // Metres, the skeleton about 5 m tall, float32 values.
  ExpectSameMotion(whole, split, 1e-5);
}

TEST(AnimatedTestModel, SimpleSkinConvertsWithItsClipAsTheFilePlaysIt) {
  const std::string in = kModels + "/glTF2/simple_skin/simple_skin.gltf";
  const std::string out = kWork + "/simple_skin-clip.glb";
  Write(in, "", out);
  // Its rotation keys are up to 1e-4 off unit length: the import normalises
  // them (and says so), glTF normalises each interpolated value.
  ExpectSameMotion(in, out, 2e-4);
}

// Each hand-made clip converted whole: every channel of the file comes
// back on its node and path with the file's own interpolation, and every
// node and skinned point moves as the file's clip moves them.
class AnimatedRigConverted : public testing::TestWithParam<ClipCase> {};

TEST_P(AnimatedRigConverted, KeepsEachChannelsInterpolationAndTheFilesMotion) {
  const ClipCase& c = GetParam();
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/clip-" + c.name + "-whole.glb";
  const std::string out = kWork + "/clip-" + c.name + "-converted.glb";
  WriteFileAtomically(in, AnimatedGlb(c.rig(), "Move", c.keys));
  Write(in, "", out);
  const GltfFile written = ReadGltfFile(out);
  const int clip = AnimationNamed(written, "Move");
  ASSERT_GE(clip, 0);
  const tinygltf::Animation& animation = written.model.animations[size_t(clip)];
  // A clip that moves a new parent path is sampled, and strays between
  // keys by what the import report says.
  if (c.sampled) {
    ExpectSameMotion(in, out, c.sampledTolerance);
    return;
  }
  for (const Keys& k : c.keys) {
    std::string interpolation = "(no channel)";
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
      if (written.model.nodes[size_t(channel.target_node)].name == k.node &&
          channel.target_path == k.path) {
        interpolation = animation.samplers[size_t(channel.sampler)].interpolation;
      }
    }
    EXPECT_EQ(interpolation, k.interpolation) << k.node << " " << k.path;
  }
  ExpectSameMotion(in, out, 2e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatedRigConverted, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                           return std::string(info.param.name);
                         });

// Keys as glTF may encode them: rotations as normalised shorts and bytes,
// translations as a sparse accessor over a base. The same keys, decoded by
// glTF's definition (c / 32767, c / 127, the sparse values substituted), in
// plain floats are the oracle: converting the encoded file must give their
// motion.
TEST(EncodedClipKeys, ConvertAsTheirDecodedFloatValues) {
  const GltfRig rig = Chain();
  const std::vector<float> times = {0, 1, 2};
  const std::vector<int16_t> shorts = {0, 0, 0, 32767, 0, 0, 12540, 30273, 8730, 0, -5820, 31041};
  const std::vector<int8_t> bytes = {0, 0, 0, 127, 0, 0, 90, 90};
  const std::vector<float> base = {0, 1, 0, 0.2f, 1, 0, 0.4f, 1.3f, 0};
  const std::vector<uint8_t> sparseIndices = {1};
  const std::vector<float> sparseValues = {-0.3f, 0.8f, 0.1f};

  auto animated = [&](bool encoded) {
    tinygltf::Model model = rig.Model();
    tinygltf::Animation animation;
    animation.name = "Move";
    auto add = [&](const std::string& node, const std::string& path, const std::string& how,
                   const std::vector<float>& keyTimes, int output) {
      tinygltf::AnimationSampler sampler;
      sampler.input = AppendFloats(model, keyTimes, TINYGLTF_TYPE_SCALAR, 1);
      model.accessors[size_t(sampler.input)].minValues = {keyTimes.front()};
      model.accessors[size_t(sampler.input)].maxValues = {keyTimes.back()};
      sampler.output = output;
      sampler.interpolation = how;
      animation.samplers.push_back(sampler);
      tinygltf::AnimationChannel channel;
      channel.sampler = int(animation.samplers.size() - 1);
      for (size_t n = 0; n < model.nodes.size(); ++n) {
        if (model.nodes[n].name == node) channel.target_node = int(n);
      }
      channel.target_path = path;
      animation.channels.push_back(channel);
    };
    std::vector<float> b, c, t = base;
    for (int16_t v : shorts) b.push_back(float(std::max(v / 32767.0, -1.0)));
    for (int8_t v : bytes) c.push_back(float(std::max(v / 127.0, -1.0)));
    std::copy(sparseValues.begin(), sparseValues.end(), t.begin() + 3);
    int bOut, cOut, tOut;
    if (encoded) {
      bOut = AppendAccessor(model, shorts, TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_TYPE_VEC4, 4);
      cOut = AppendAccessor(model, bytes, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_TYPE_VEC4, 4);
      model.accessors[size_t(bOut)].normalized = model.accessors[size_t(cOut)].normalized = true;
      tOut = AppendFloats(model, base, TINYGLTF_TYPE_VEC3, 3);
      tinygltf::Accessor& sparse = model.accessors[size_t(tOut)];
      sparse.sparse.isSparse = true;
      sparse.sparse.count = 1;
      sparse.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
      sparse.sparse.indices.byteOffset = sparse.sparse.values.byteOffset = 0;
      const int indexView = AppendView(model, sparseIndices.data(), sparseIndices.size());
      const int valueView = AppendView(model, sparseValues.data(), sparseValues.size() * 4);
      model.accessors[size_t(tOut)].sparse.indices.bufferView = indexView;
      model.accessors[size_t(tOut)].sparse.values.bufferView = valueView;
    } else {
      bOut = AppendFloats(model, b, TINYGLTF_TYPE_VEC4, 4);
      cOut = AppendFloats(model, c, TINYGLTF_TYPE_VEC4, 4);
      tOut = AppendFloats(model, t, TINYGLTF_TYPE_VEC3, 3);
    }
    add("B", "rotation", "LINEAR", times, bOut);
    add("C", "rotation", "STEP", {0, 1.5f}, cOut);
    add("D", "translation", "LINEAR", times, tOut);
    model.animations.push_back(animation);
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, out, false, true);
    return out.str();
  };
  std::filesystem::create_directories(kWork + "/input");
  const std::string encoded = kWork + "/input/clip-encoded.glb";
  const std::string floats = kWork + "/input/clip-encoded-floats.glb";
  const std::string out = kWork + "/clip-encoded-converted.glb";
  WriteFileAtomically(encoded, animated(true));
  WriteFileAtomically(floats, animated(false));
  Write(encoded, "", out);
  // The decoded shorts are up to 1e-4 off unit length, which the import
  // normalises before it interpolates, and glTF after.
  ExpectSameMotion(floats, out, 1e-4);
}

}  // namespace
}  // namespace orvane::runner
