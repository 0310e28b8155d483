// A glTF file that requires an extension the runner does not read and
// write again with its meaning is refused, naming the extension; one that
// requires only what the runner honours is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "runner/cli/CatchLadder.h"
#include "runner/common/Files.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

TEST(GltfExtensionsCheck, ARequiredExtensionTheRunnerDoesNotHonourRefusesTheFileNamingIt) {
  struct Case {
    std::vector<std::string> required;
    const char* refused;  // the extension named, nullptr: read
  };
  const std::vector<Case> cases = {
      {{"EXT_foo"}, "EXT_foo"},
      {{"KHR_lights_punctual", "KHR_mesh_quantization"}, "KHR_mesh_quantization"},
      {{"KHR_draco_mesh_compression"}, "KHR_draco_mesh_compression"},
      {{"KHR_texture_transform", "KHR_lights_punctual"}, nullptr},
  };
  const fs::path folder = FreshTestFolder("gltf-extensions-required");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.required.back());
    GltfRig rig = GltfRig::Line();
    tinygltf::Model model = rig.Model();
    model.extensionsUsed = c.required;
    model.extensionsRequired = c.required;
    const fs::path in = folder / "rig.gltf";
    fs::remove(in);
    ASSERT_TRUE(WriteGltfModel(model, in.string()));
    const std::string out = (folder / "out.gltf").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    if (!c.refused) {
      EXPECT_EQ(run.code, kExitOk) << run.errors;
      continue;
    }
    EXPECT_EQ(run.code, kExitInput);
    EXPECT_NE(run.errors.find(in.string() + ": requires the glTF extension \"" +
                              std::string(c.refused) + "\", which this reader does not support"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
