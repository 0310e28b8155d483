// A glTF skin that names a joint the file lacks, a node twice, a skeleton
// the file lacks, or the very mesh node it deforms refuses the file when
// it is read, naming the skin and the joint; nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "runner/cli/CatchLadder.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// The node that holds the model's one mesh.
int MeshNode(const tinygltf::Model& model) {
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    if (model.nodes[n].mesh >= 0) return int(n);
  }
  ADD_FAILURE() << "no mesh node";
  return -1;
}

TEST(GltfSkinsCheck, ASkinNamingNodesItCannotHaveRefusesTheFileNamingTheJoint) {
  struct Case {
    const char* name;
    std::function<void(tinygltf::Model&)> change;
    const char* fault;  // after "PATH: skin "Skin": ", nullptr: read
  };
  const std::vector<Case> cases = {
      {"a joint of index -1", [](tinygltf::Model& m) { m.skins[0].joints[2] = -1; },
       "joint 2 is node index -1, and the file has "},
      {"a joint past the nodes", [](tinygltf::Model& m) { m.skins[0].joints[1] = 99; },
       "joint 1 is node index 99, and the file has "},
      {"a node listed twice",
       [](tinygltf::Model& m) { m.skins[0].joints[2] = m.skins[0].joints[0]; },
       "node \"A\" is listed twice among its joints (0 and 2)"},
      {"a skeleton past the nodes", [](tinygltf::Model& m) { m.skins[0].skeleton = 99; },
       "its skeleton is node index 99, and the file has "},
      {"the mesh node as a joint", [](tinygltf::Model& m) { m.skins[0].joints[1] = MeshNode(m); },
       "joint 1 is node \"Body\", the mesh node that the skin deforms"},
      {"intact", [](tinygltf::Model&) {}, nullptr},
  };
  const fs::path folder = FreshTestFolder("gltf-skins");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfRig rig = GltfRig::Line();
    tinygltf::Model model = rig.Model();
    ASSERT_EQ(model.skins.size(), 1u);
    ASSERT_EQ(model.skins[0].joints.size(), 3u);
    model.skins[0].name = "Skin";
    model.nodes.at(size_t(MeshNode(model))).name = "Body";
    c.change(model);
    const fs::path in = folder / "rig.glb";
    fs::remove(in);
    ASSERT_TRUE(WriteGltfModel(model, in.string()));
    const std::string out = (folder / "out.json").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    if (!c.fault) {
      EXPECT_EQ(run.code, kExitOk) << run.errors;
      continue;
    }
    EXPECT_EQ(run.code, kExitInput) << run.errors;
    EXPECT_NE(run.errors.find(in.string() + ": skin \"Skin\": " + c.fault), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
