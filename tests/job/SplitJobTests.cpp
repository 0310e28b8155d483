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
  // Before the reset only reads: the check for a splittable bone and the
  // deformers' poses, read at the current time.
  const std::string atNow = " global" + kAtCurrentTime;
  for (long i = 0; i < reset; ++i) {
    const std::string& line = host::Journal()[static_cast<size_t>(i)];
    const bool poseRead = line.rfind("GetTransform ", 0) == 0 && line.size() > atNow.size() &&
                          line.compare(line.size() - atNow.size(), atNow.size(), atNow) == 0;
    EXPECT_TRUE(line.rfind("GetName", 0) == 0 || line.rfind("Selection.GetArray", 0) == 0 ||
                poseRead)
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
    // A bone of an unrelated chain is split: no selected object is touched,
    // only the saving and restoring of the selection is at stake.
    XSI::CRefArray objects;
    objects.Add(host::Bones(MakeChain(host::SceneRoot(), 2, Vector3d(0, 4, 0)))[0]);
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

// The module's pose and parameter calls pass the current time (the largest
// finite double), its envelope reads 0.0.
TEST_F(RunTest, PosesAndParametersUseTheCurrentTimeAndEnvelopeReadsTimeZero) {
  SkinnedArm arm = MakeSkinnedArm();
  host::Select(arm.bones[1]);
  host::ClearJournal();
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  struct Kind {
    const char* start;
    const std::string& end;
  };
  const Kind kinds[] = {
      {"GetTransform ", kAtCurrentTime},      {"PutTransform ", kAtCurrentTime},
      {"GetParameterValue ", kAtCurrentTime}, {"PutParameterValue ", kAtCurrentTime},
      {"GetWeights ", kAtEnvelopeTime},       {"GetElements ", kAtEnvelopeTime},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.start);
    const std::vector<std::string> lines = JournalLines(kind.start);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      ASSERT_GT(line.size(), kind.end.size());
      EXPECT_EQ(line.substr(line.size() - kind.end.size()), kind.end) << line;
    }
  }
}

// Two runs in a row, each a real split: the second splits the upper chain
// that the first made, and each leaves names, chains and weights right.
//
//   R --- B1 --- B2 --- B3 (E)   first run at B2, second at the new B1
TEST_F(RunTest, TwoSplitsInTwoRunsInARowAreEachComplete) {
  SkinnedArm arm = MakeSkinnedArm();
  const std::vector<double> weights = host::Weights(arm.envelope);
  const std::vector<Vector3d> rest = host::DeformedPoints(arm.mesh);

  host::Select(arm.bones[1]);
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_FALSE(host::Exists(arm.root));
  EXPECT_EQ(host::Bones(host::Find("R")).size(), 2u);
  EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("B3"))).size(), 1u);
  ASSERT_EQ(host::SelectionItems().size(), 1u);
  EXPECT_EQ(host::Name(host::SelectionItems()[0].ref), "B2");
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));

  host::ClearSelection();
  host::Select(host::Find("B1"));
  host::ClearLog();
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_TRUE(LogMessages().empty());
  EXPECT_EQ(host::Bones(host::Find("R")).size(), 1u);
  EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("B2"))).size(), 1u);
  EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("B3"))).size(), 1u);
  ASSERT_EQ(host::SelectionItems().size(), 1u);
  EXPECT_EQ(host::Name(host::SelectionItems()[0].ref), "B1");

  // Every old column is carried over, bit for bit, by name.
  ASSERT_EQ(host::Envelopes(arm.mesh).size(), 1u);
  const CRef envelope = host::Envelopes(arm.mesh)[0];
  const std::vector<CRef> now = host::Deformers(envelope);
  const std::vector<double> after = host::Weights(envelope);
  const char* names[] = {"R", "B1", "B2", "B3", "E"};
  const size_t points = host::Points(arm.mesh).size();
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(names[k]);
    size_t n = 0;
    while (n < now.size() && host::Name(now[n]) != names[k]) ++n;
    ASSERT_LT(n, now.size());
    for (size_t e = 0; e < points; ++e) {
      EXPECT_EQ(weights[e * 5 + k], after[e * now.size() + n]);
    }
  }
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));
}

}  // namespace
}  // namespace orvane_test
