// One run of the split job: the reset before anything else, and the saved
// selection restored as it was taken.
#include <functional>

#include "Fixtures.h"
#include "job/SplitJob.h"

namespace orvane_test {
namespace {

class RunTest : public ModuleTest {};

TEST_F(RunTest, ResetActorRunsOnceBeforeAnythingElseOfTheRunReachesTheScene) {
  SkinnedArm arm = MakeSkinnedArm();
  Pose bind = host::Global(arm.bones[0]);
  Bend({arm.bones[0]}, 25.0);  // off its bind pose: the reset must bring it back
  host::Select(arm.bones[1]);
  host::ClearJournal();

  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  long reset = JournalIndex("Script ResetActor");
  ASSERT_GE(reset, 0);
  EXPECT_EQ(JournalLines("ResetActor").size(), 1u);
  for (long i = 0; i < reset; ++i) {
    const std::string& line = host::Journal()[static_cast<size_t>(i)];
    EXPECT_TRUE(line.rfind("GetName", 0) == 0 || line.rfind("Selection.GetArray", 0) == 0)
        << "before the reset: " << line;
  }
  EXPECT_GT(JournalIndex("Selection.GetArray", reset), reset) << "the selection is saved after";
  EXPECT_TRUE(PosesNear(bind, host::Global(host::Find("B1"))));
}

// The selection at the start of the run comes back, as the first item says.
TEST_F(RunTest, RestoresTheSelectionAsTheFirstItemWasSelected) {
  struct Case {
    const char* rule;
    std::vector<std::pair<int, bool>> selected;  // (null index, as branch)
    std::vector<std::pair<int, bool>> restored;
  };
  const Case cases[] = {
      // The first item as a branch: only it comes back, as a branch.
      {"first branch", {{0, true}, {1, false}, {2, false}}, {{0, true}}},
      // The first alone and a later branch: every item comes back alone.
      {"later branch", {{0, false}, {1, true}, {2, false}}, {{0, false}, {1, false}, {2, false}}},
      // An empty selection stays empty.
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    host::ResetScene();
    std::vector<CRef> nulls;
    for (int i = 0; i < 3; ++i) nulls.push_back(host::AddNull(host::SceneRoot(), "N"));
    for (auto [index, branch] : c.selected) host::Select(nulls[index], branch);
    XSI::CRefArray objects;
    objects.Add(nulls[2]);  // nothing to split: only the selection is at stake
    {
      orvane::SplitJob job;
      job.Run(objects);
      EXPECT_EQ(job.pendingBones.GetCount(), 0) << c.rule;
    }
    std::vector<std::pair<int, bool>> now;
    for (const host::SelectedItem& item : host::SelectionItems()) {
      int index = -1;
      for (int i = 0; i < 3; ++i) {
        if (nulls[i] == item.ref) index = i;
      }
      now.emplace_back(index, item.branch);
    }
    EXPECT_EQ(now, c.restored) << c.rule;
  }
}

}  // namespace
}  // namespace orvane_test
