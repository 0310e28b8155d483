// A glTF file whose nodes nest deeper than the runner reads is refused,
// saying how deep and what the limit is; one at the limit is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "runner/cli/CatchLadder.h"
#include "runner/formats/gltf/GltfNodeDepthCheck.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

TEST(GltfNodeDepthCheck, NodesNestedPastTheLimitRefuseTheFileSayingHowDeep) {
  const fs::path folder = FreshTestFolder("gltf-node-depth");
  for (const size_t depth : {kMaxGltfNodeDepth, kMaxGltfNodeDepth + 1}) {
    SCOPED_TRACE(depth);
    GltfRig rig = GltfRig::Line();
    tinygltf::Model model = rig.Model();
    // A chain of empty nodes beside the rig, depth levels deep.
    const int top = int(model.nodes.size());
    for (size_t level = 0; level < depth; ++level) {
      tinygltf::Node node;
      node.name = "N" + std::to_string(level + 1);
      if (level + 1 < depth) node.children = {int(model.nodes.size()) + 1};
      model.nodes.push_back(node);
    }
    model.scenes.at(0).nodes.push_back(top);
    const fs::path in = folder / "rig.glb";
    fs::remove(in);
    ASSERT_TRUE(WriteGltfModel(model, in.string()));
    const std::string out = (folder / "out.glb").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    if (depth == kMaxGltfNodeDepth) {
      EXPECT_EQ(run.code, kExitOk) << run.errors;
      continue;
    }
    EXPECT_EQ(run.code, kExitInput);
    const std::string limit = std::to_string(kMaxGltfNodeDepth);
    EXPECT_NE(run.errors.find(in.string() + ": its nodes nest " + std::to_string(depth) +
                              " levels deep (node \"N" + std::to_string(depth) + "\" is at level " +
                              std::to_string(depth) + "); this reader reads at most " + limit +
                              " levels"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
