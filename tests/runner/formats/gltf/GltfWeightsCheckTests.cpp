// Skin weights a glTF file holds in its own accessors that the scene format
// refuses (negative, not finite, on a joint the skin lacks) refuse the file
// when it is read, naming the mesh, the point and the joint, and nothing is
// written; the unused slots of a point's four influences are no weights.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "runner/cli/CatchLadder.h"
#include "runner/common/Files.h"
#include "runner/formats/gltf/GltfWeightsCheck.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// A -- B -- C, each point on its joint, point 1's influences replaced.
GltfRig RigWithPointOne(const std::vector<std::pair<int, float>>& influences) {
  GltfRig rig = GltfRig::Line();
  rig.influences.at(1) = influences;
  return rig;
}

// The rig as a .gltf, its buffer embedded.
std::string GltfText(const GltfRig& rig) {
  tinygltf::Model model = rig.Model();
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, out, false, false)) ADD_FAILURE() << "not written";
  return out.str();
}

TEST(GltfWeightsCheck, AWeightTheSceneFormatRefusesRefusesTheFileNamingMeshPointAndJoint) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> influences;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"negative",
       {{1, 1.5f}, {2, -0.5f}},
       "mesh \"Skin\", point 1, joint \"C\": the weight -0.5 is negative or not finite; weights "
       "are numbers from 0"},
      {"not a number",
       {{1, std::nanf("")}},
       "mesh \"Skin\", point 1, joint \"B\": the weight nan is negative or not finite"},
      {"past the skin",
       {{1, 0.5f}, {7, 0.5f}},
       "mesh \"Skin\", point 1, joint index 7: the weight 0.5 is on a joint the skin lacks (it "
       "has 3 joints)"},
  };
  const fs::path folder = FreshTestFolder("gltf-weights");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* extension : {".glb", ".gltf"}) {
      const fs::path in = folder / (std::string(c.name) + extension);
      const GltfRig rig = RigWithPointOne(c.influences);
      WriteFileAtomically(in.string(),
                          std::string(extension) == ".glb" ? rig.Glb() : GltfText(rig));
      const std::string out = (folder / "out.json").string();
      const ConvertRun run = RunConvertOf(in.string(), out);
      EXPECT_EQ(run.code, kExitInput);
      EXPECT_NE(run.errors.find(in.string() + ": " + c.message), std::string::npos) << run.errors;
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST(GltfWeightsCheck, AnUnusedSlotOnAnyJointIndexIsNoWeight) {
  const fs::path folder = FreshTestFolder("gltf-weights");
  const fs::path in = folder / "slots.glb";
  WriteFileAtomically(in.string(), RigWithPointOne({{1, 1.0f}, {9, 0.0f}, {0, 0.0f}}).Glb());
  const ConvertRun run = RunConvertOf(in.string(), (folder / "out.json").string());
  EXPECT_EQ(run.code, kExitOk) << run.errors;
}

}  // namespace
}  // namespace orvane::runner
