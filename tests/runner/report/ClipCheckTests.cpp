// The report's clip check: the clip re-keyed after the split passes; a
// by-name copy of the keys onto the split scene (what a faulty writer or
// re-key would do) fails, naming the clip, the mesh, the point and the time;
// on a posed rig, keys re-keyed from the scene reset to its bind pose fail
// against the clip as it plays on the scene as it stood.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/common/Files.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/record/ClipHost.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/ClipCheck.h"
#include "runner/report/ReportResult.h"

namespace orvane::runner {
namespace {

const std::string kScene = ORVANE_RUNNER_TEST_DATA "/scenes/animated-steps.json";

TEST(ClipCheck, ARekeyedClipPassesAndAByNameCopyOfItsKeysFails) {
  const SceneRecord record = ReadSceneText(ReadTextFile(kScene), kScene);
  ASSERT_EQ(record.clips.size(), 1u);
  BuildHostScene(record, kScene);  // B2 selected
  const ClipScene before = CaptureClipScene();
  host::Plugin plugin(ORVANE_MODULE_PATH);
  ASSERT_TRUE(plugin.Run("Orvane").Succeeded());
  const ClipScene after = CaptureClipScene();
  ASSERT_NE(before.nodes.size(), after.nodes.size());  // the split added its two joints

  const RekeyedClips rekeyed =
      RekeyOntoHost(record.clips, before.nodes, DriversByName(before.nodes));
  EXPECT_TRUE(rekeyed.baked.empty());
  const std::vector<ClipCheckResult> good = CheckClips(before, record.clips, after, rekeyed, 1e-9);
  ASSERT_EQ(good.size(), 1u);
  EXPECT_TRUE(good[0].passed);
  EXPECT_LE(good[0].largestMove, good[0].limit);
  EXPECT_EQ(good[0].times, 105u);  // 5 key times and 100 between

  // The keys copied by name: B3 now hangs under the new lower root, so its
  // keys mean something else there.
  const RekeyedClips copied{record.clips, {}};
  const std::vector<ClipCheckResult> bad = CheckClips(before, record.clips, after, copied, 1e-9);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_FALSE(bad[0].passed);
  EXPECT_GT(bad[0].largestMove, 0.1);
  EXPECT_EQ(bad[0].mesh, "Skin");
  const std::vector<Finding> findings = ClipFindings(bad);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[1].verdict, Verdict::Fail);
  EXPECT_NE(findings[1].text.find("clip \"Steps\": deformed points move by up to"),
            std::string::npos)
      << findings[1].text;
  EXPECT_NE(findings[1].text.find("Skin point"), std::string::npos) << findings[1].text;
}

TEST(ClipCheck, OnAPosedRigTheClipReKeyedFromTheBindPoseFailsAgainstTheSceneAsItStood) {
  const std::string posed = ORVANE_RUNNER_TEST_DATA "/scenes/posed-rig.json";
  SceneRecord record = ReadSceneText(ReadTextFile(posed), posed);  // B2 selected
  // B2 turns; B1 and B3 hold the poses the scene stands in.
  ClipRecord clip;
  clip.name = "Turn";
  clip.duration = 2.0;
  clip.channels.push_back({"B2",
                           ClipProperty::kRotation,
                           ClipInterpolation::kLinear,
                           {0, 2},
                           {0, 0, 0.1305262, 0.9914449, 0, 0, -0.3826834, 0.9238795}});
  record.clips = {clip};
  BuildHostScene(record, posed);
  const ClipScene asStood = CaptureClipScene();
  host::RunScript("ResetActor");
  const ClipScene atBind = CaptureClipScene();
  BuildHostScene(record, posed);
  host::Plugin plugin(ORVANE_MODULE_PATH);
  ASSERT_TRUE(plugin.Run("Orvane").Succeeded());
  const ClipScene after = CaptureClipScene();

  const RekeyedClips rekeyed =
      RekeyOntoHost(record.clips, asStood.nodes, DriversByName(asStood.nodes), &atBind.nodes);
  const std::vector<ClipCheckResult> good = CheckClips(asStood, record.clips, after, rekeyed, 1e-9);
  ASSERT_EQ(good.size(), 1u);
  EXPECT_TRUE(good[0].passed) << good[0].largestMove << " at " << good[0].time;

  // Played on the scene at its bind pose, the clip takes the bind pose for
  // what it does not key: not the motion the scene as it stood has.
  const RekeyedClips fromBind =
      RekeyOntoHost(record.clips, atBind.nodes, DriversByName(atBind.nodes));
  const std::vector<ClipCheckResult> bad = CheckClips(asStood, record.clips, after, fromBind, 1e-9);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_FALSE(bad[0].passed);
  EXPECT_GT(bad[0].largestMove, 0.1);
  EXPECT_EQ(bad[0].mesh, "Skin");
}

}  // namespace
}  // namespace orvane::runner
