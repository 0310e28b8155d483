// A Collada file's clip comes back under the name the file gives it: the
// test models' nested-animation box, varied so that assimp's own name
// differs from the file's, converted to glTF by the runner and read back.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/SplitRun.h"

namespace orvane::runner {
namespace {

const std::string kModels = ORVANE_ASSIMP_MODELS;
const std::string kWork = ORVANE_RIG_WORK;

// The box's inner <animation>, which keys bone "Bone".
std::string InnerAnimation(const std::string& dae) {
  const size_t a = dae.find("<animation id=\"Armature_ArmatureAction_transform\"");
  const size_t b = dae.find("</animation>", a);
  return dae.substr(a, b + std::string("</animation>").size() - a);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The box with a second inner <animation> that keys the armature node.
std::string TwoInnerAnimations(const std::string& dae) {
  const std::string inner = InnerAnimation(dae);
  const std::string second =
      Replace(Replace(inner, "Armature_ArmatureAction_transform", "Armature_ArmatureAction_root"),
              "target=\"Armature_Bone/transform\"", "target=\"Armature/transform\"");
  const size_t end = dae.find(inner) + inner.size();
  return dae.substr(0, end) + "\n" + second + dae.substr(end);
}

// That, with one named clip of both inner animations.
std::string OneNamedClip(const std::string& dae) {
  const std::string two = TwoInnerAnimations(dae);
  const size_t at = two.find("<library_animations>");
  return two.substr(0, at) +
         "<library_animation_clips><animation_clip id=\"walk_clip\" name=\"Walk\" start=\"0\" "
         "end=\"1.6666\"><instance_animation url=\"#Armature_ArmatureAction_transform\"/>"
         "<instance_animation url=\"#Armature_ArmatureAction_root\"/></animation_clip>"
         "</library_animation_clips>\n" +
         two.substr(at);
}

struct NameCase {
  const char* name;
  std::string (*vary)(const std::string&);
  const char* clip;  // the file's own name of its clip
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

std::string AsItIs(const std::string& dae) { return dae; }

const NameCase kCases[] = {
    // One <animation name="Armature"> holding one element: assimp's name.
    {"one_inner_animation", &AsItIs, "Armature"},
    // Holding two elements, each named "Armature": assimp makes
    // "Armature_Armature" of it.
    {"two_inner_animations", &TwoInnerAnimations, "Armature"},
    // An <animation_clip name="Walk"> of both, which assimp leaves unnamed.
    {"one_named_clip", &OneNamedClip, "Walk"},
};

class ColladaClip : public testing::TestWithParam<NameCase> {};

TEST_P(ColladaClip, ComesBackUnderTheFilesOwnName) {
  const NameCase& c = GetParam();
  std::filesystem::create_directories(kWork + "/input");
  const std::string in = kWork + "/input/collada-clip-" + c.name + ".dae";
  const std::string out = kWork + "/collada-clip-" + c.name + ".glb";
  WriteFileAtomically(in, c.vary(ReadTextFile(kModels + "/Collada/box_nested_animation.dae")));
  const SplitRun run = RunSplitOf(in, out);
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  tinygltf::Model model;
  std::string error, warning;
  tinygltf::TinyGLTF loader;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, out)) << error;
  ASSERT_EQ(model.animations.size(), 1u) << run.report;
  EXPECT_EQ(model.animations[0].name, c.clip) << run.report;
}

INSTANTIATE_TEST_SUITE_P(Files, ColladaClip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::runner
