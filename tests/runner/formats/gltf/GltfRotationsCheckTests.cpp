// A glTF node whose rotation is no unit quaternion refuses the file when it
// is read, naming the node; float32 rounding of a unit one is read.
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

TEST(GltfRotationsCheck, ARotationOfAnyLengthButOneRefusesTheFileNamingTheNode) {
  struct Case {
    const char* name;
    Eigen::Quaterniond rotation;  // of the top joint
    int exit;
    const char* message;  // after "PATH: ", when refused
  };
  const double turn = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {"longer", Eigen::Quaterniond(1.3 * turn, 1.3 * turn, 0, 0), kExitInput,
       "node \"A\": its rotation (0.919239, 0, 0, 0.919239) is not a unit quaternion (length "
       "1.3); glTF's rotations are unit quaternions"},
      {"zero", Eigen::Quaterniond(0, 0, 0, 0), kExitInput,
       "node \"A\": its rotation (0, 0, 0, 0) is not a unit quaternion (length 0)"},
      {"float32 rounding", Eigen::Quaterniond(turn * (1 + 3e-7), turn, 0, 0), kExitOk, ""},
  };
  const fs::path folder = FreshTestFolder("gltf-rotations");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfRig rig = GltfRig::Line();
    rig.nodes.at(0).rotation = c.rotation;
    const fs::path in = folder / "rig.glb";
    WriteFileAtomically(in.string(), rig.Glb());
    const std::string out = (folder / "out.json").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    EXPECT_EQ(run.code, c.exit) << run.errors;
    if (c.exit == kExitOk) continue;
    EXPECT_NE(run.errors.find(in.string() + ": " + c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
