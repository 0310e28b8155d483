// An FBX clip keeps the file's own key times: a stack that states where it
// starts (LocalStart) is read by assimp with every key moved by that
// start, and the import puts it back. The test model huesitos.fbx, whose
// stack states only its stop, gets a start of -1/24 s (before its first
// key, so that assimp drops none); converted, its clip must keep the very
// key times of the model as it is, which the file defines in both.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/assimp/FbxClipStarts.h"
#include "tests/runner/support/FbxNodes.h"
#include "tests/runner/support/SplitRun.h"

namespace orvane::runner {
namespace {

const std::string kModels = ORVANE_ASSIMP_MODELS;
const std::string kWork = ORVANE_RIG_WORK;

// FBX times count 46186158000 ticks a second.
constexpr int64_t kFbxSecond = 46186158000;

void Convert(const std::string& in, const std::string& out) {
  const SplitRun run = RunSplitOf(in, out);
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
}

// Every sampler's key times of the file's first animation, in order.
std::vector<std::vector<float>> KeyTimes(const std::string& path) {
  tinygltf::Model model;
  std::string error, warning;
  tinygltf::TinyGLTF loader;
  EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
  std::vector<std::vector<float>> times;
  if (model.animations.empty()) return times;
  for (const tinygltf::AnimationSampler& s : model.animations[0].samplers) {
    const tinygltf::Accessor& a = model.accessors.at(size_t(s.input));
    const tinygltf::BufferView& v = model.bufferViews.at(size_t(a.bufferView));
    const float* f =
        reinterpret_cast<const float*>(model.buffers[0].data.data() + v.byteOffset + a.byteOffset);
    times.emplace_back(f, f + a.count);
  }
  return times;
}

TEST(FbxClipStart, AStackThatStatesItsStartKeepsTheFilesKeyTimes) {
  const std::string model = ReadTextFile(kModels + "/FBX/huesitos.fbx");
  FbxFile file = ReadFbxNodes(model);
  ASSERT_TRUE(WriteFbxNodes(file) == model);  // the reading itself changes nothing
  FbxNode* objects = nullptr;
  for (FbxNode& n : file.nodes) {
    if (n.name == "Objects") objects = &n;
  }
  ASSERT_TRUE(objects);
  FbxNode* stack = objects->Child("AnimationStack");
  ASSERT_TRUE(stack && stack->Child("Properties70"));
  FbxNode start;
  start.name = "P";
  for (const char* s : {"LocalStart", "KTime", "Time", ""}) start.AddString(s);
  start.AddInt64(-kFbxSecond / 24);
  stack->Child("Properties70")->children.push_back(start);

  std::filesystem::create_directories(kWork + "/input");
  const std::string started = kWork + "/input/huesitos-started.fbx";
  WriteFileAtomically(started, WriteFbxNodes(file));
  const std::string plainOut = kWork + "/huesitos-plain-clip.glb";
  const std::string startedOut = kWork + "/huesitos-started-clip.glb";
  Convert(kModels + "/FBX/huesitos.fbx", plainOut);
  Convert(started, startedOut);
  const std::vector<std::vector<float>> plain = KeyTimes(plainOut), moved = KeyTimes(startedOut);
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.size(), moved.size());
  for (size_t s = 0; s < plain.size(); ++s) {
    ASSERT_EQ(plain[s].size(), moved[s].size()) << "sampler " << s;
    for (size_t k = 0; k < plain[s].size(); ++k) {
      EXPECT_NEAR(plain[s][k], moved[s][k], 1e-6) << "sampler " << s << " key " << k;
    }
  }
}

// The ASCII form states a stack's start on a line of its own.
TEST(FbxClipStart, TheAsciiFormsStartIsReadToo) {
  const std::string text =
      "Objects:  {\n"
      "\tAnimationStack: 123, \"AnimStack::Take 001\", \"\" {\n"
      "\t\tProperties70:  {\n"
      "\t\t\tP: \"LocalStart\", \"KTime\", \"Time\", \"\",1924423250\n"
      "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\",57732697500\n"
      "\t\t}\n"
      "\t}\n"
      "\tAnimationStack: 124, \"AnimStack::Unstated\", \"\" {\n"
      "\t}\n"
      "}\n";
  RawRig raw;
  for (const char* name : {"Take 001", "Unstated"}) {
    RawClip clip;
    clip.name = name;
    clip.statedDuration = 1.2;
    ChannelRecord channel;
    channel.target = "Bone";
    channel.times = {0.0, 1.2};
    channel.values = {0, 0, 0, 1, 1, 1};
    clip.channels.push_back(channel);
    raw.clips.push_back(clip);
  }
  RestoreFbxClipStarts(text, raw);
  const double start = 1924423250.0 / double(kFbxSecond);  // 1/24 s
  EXPECT_NEAR(raw.clips[0].channels[0].times[0], start, 1e-12);
  EXPECT_NEAR(raw.clips[0].channels[0].times[1], 1.2 + start, 1e-12);
  EXPECT_NEAR(raw.clips[0].statedDuration, 1.2 + start, 1e-12);
  // A stack that states neither start nor stop keeps assimp's times.
  EXPECT_EQ(raw.clips[1].channels[0].times, (std::vector<double>{0.0, 1.2}));
}

}  // namespace
}  // namespace orvane::runner
