// Hostile rig files through the runner: each is refused with a message
// that names its true cause, or converts and splits with one; nothing is
// written when it is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

const std::string kWork = ORVANE_RIG_WORK;

// A folder of its own for each test, emptied first.
class HostileRig : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(kWork) / "hostile" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  struct Run {
    int code;
    std::string out, err;
  };
  static Run Split(const std::string& in, const std::string& out, const std::string& select) {
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.module = ORVANE_MODULE_PATH;
    if (!select.empty()) options.selection.nodes = {select};
    std::ostringstream report, errors;
    const int code = RunSplit(options, report, errors);
    return {code, report.str(), errors.str()};
  }

  fs::path folder_;
};

//   A
//   └─ B ── Skin (the mesh's node, skinned to A, B, C and D)
//      └─ C
//         └─ D
TEST_F(HostileRig, AMeshUnderItsOwnJointFailsWithThatCause) {
  GltfRig rig;
  rig.Add("D", rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 2, 0}),
          {0, 3, 0});
  rig.SkinEachJoint();
  rig.meshParent = 1;
  WriteFileAtomically(Path("under-joint.glb"), rig.Glb());
  Run run = Split(Path("under-joint.glb"), Path("out.glb"), "B");
  EXPECT_EQ(run.code, kExitFailed) << run.out << run.err;
  const std::string cause =
      "because Skin hangs under B, one of its own deformers, so it moves with it as well as by "
      "its envelope";
  for (size_t at = run.out.find("FAIL: Skin"); at != std::string::npos;
       at = run.out.find("FAIL: Skin", at + 1)) {
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(line.find(cause), std::string::npos) << line;
  }
  EXPECT_NE(run.out.find("FAIL: Skin"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(Path("out.glb")));
}

TEST_F(HostileRig, ADirectoryIsADirectory) {
  fs::create_directory(Path("folder.fbx"));
  Run run = Split(Path("folder.fbx"), Path("out.glb"), "");
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_EQ(run.err, "orvane: " + Path("folder.fbx") + ": is a directory, not a file\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(Path("out.glb")));
}

}  // namespace
}  // namespace orvane::runner
