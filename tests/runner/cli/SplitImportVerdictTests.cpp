// A split whose import does not deform as the file does (a zero-length
// link the file poses apart, which the import merges) exits 1, and its
// verdict counts the import's FAIL instead of saying that all checks passed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/SplitRun.h"

namespace orvane::runner {
namespace {

TEST(SplitImportVerdict, AnImportThatDoesNotDeformAsTheFileExitsOneAndCountsInTheVerdict) {
  GltfRig rig;
  const int hip = rig.Add("Hip", -1, {0, 0, 0});
  const int spine = rig.Add("Spine", hip, {0, 1, 0});
  const int link = rig.Add("Link", spine, {0, 0, 0});
  const int chest = rig.Add("Chest", link, {0, 1, 0});
  rig.Add("Neck", chest, {0, 1, 0});
  rig.SkinEachJoint();
  // Bound where the joints stand, then saved with the link turned apart
  // from the joint it sits on.
  for (size_t j = 0; j < rig.joints.size(); ++j) {
    rig.bindOverride.emplace_back(rig.joints[j], rig.Global(rig.joints[j]));
  }
  rig.nodes[static_cast<size_t>(link)].rotation =
      Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitX()));
  const std::filesystem::path folder =
      std::filesystem::path(ORVANE_RIG_WORK) / "split-import-verdict";
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "apart.glb").string();
  WriteFileAtomically(source, rig.Glb(), true);

  const SplitRun run = RunSplitOf(source, "", "Chest");
  EXPECT_EQ(run.code, kExitFailed) << run.report << run.errors;
  const std::string& text = run.report;
  EXPECT_NE(text.find("FAIL: import: "), std::string::npos) << text;
  EXPECT_EQ(text.find("All checks passed"), std::string::npos) << text;
  // At rest and in the test pose.
  EXPECT_NE(text.find("FAIL: 2 checks failed."), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane::runner
