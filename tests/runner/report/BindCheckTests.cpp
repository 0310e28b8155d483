// The report's look at the bind poses before the split: every envelope of
// every mesh, and the bind pose ResetActor gives a deformer bound at several
// poses taken by the host's own rule.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/report/BindCheck.h"

namespace orvane::runner {
namespace {

using XSI::CRef;

CRef Tube(const CRef& parent, const std::string& name) {
  return host::AddPolygonMesh(parent, name, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
}

std::vector<std::string> Names(const std::vector<PoseOffset>& offsets) {
  std::vector<std::string> names;
  for (const PoseOffset& o : offsets) names.push_back(o.name);
  return names;
}

// D is bound at three poses: by Later's envelope, applied first, and by both
// envelopes of Earlier, which stands first in the scene's order. The kept
// pose is that of Earlier's first envelope, as ResetActor gives it: once
// the host has reset the actor, no deformer stands away.
TEST(BindCheck, AConflictKeepsThePoseOfTheFirstMeshInSceneOrderThenItsFirstEnvelope) {
  host::ResetScene();
  CRef d = host::AddNull(host::SceneRoot(), "D", host::MakePose({1, 0, 0}));
  CRef model = host::AddModel(host::SceneRoot(), "Rig");
  CRef later = Tube(host::SceneRoot(), "Later");
  CRef earlier = Tube(model, "Earlier");
  host::ApplyEnvelope(later, {d}, {100, 100, 100});
  host::PutGlobal(d, host::MakePose({5, 0, 0}, {0, 0, 90}));
  host::ApplyEnvelope(earlier, {d}, {100, 100, 100});
  host::PutGlobal(d, host::MakePose({0, 3, 0}));
  host::ApplyEnvelope(earlier, {d}, {100, 100, 100});

  const BindState posed = InspectBindPoses();
  ASSERT_EQ(posed.conflicts.size(), 1u);
  EXPECT_EQ(posed.conflicts[0].deformer, "D");
  EXPECT_EQ(posed.conflicts[0].meshes, (std::vector<std::string>{"Rig.Earlier", "Later"}));
  EXPECT_EQ(posed.conflicts[0].envelopes,
            (std::vector<std::string>{"Envelope 1 of Rig.Earlier", "Envelope 2 of Rig.Earlier",
                                      "Envelope of Later"}));
  EXPECT_EQ(Names(posed.away), (std::vector<std::string>{"D"}));

  ASSERT_EQ(host::RunScript("ResetActor").GetCode(), XSI::CStatus::OK);
  EXPECT_TRUE(InspectBindPoses().away.empty());
  host::ResetScene();
}

// A deformer that only a mesh's second envelope uses, posed away from its
// bind pose, is seen; so is a mesh moved before its second envelope.
TEST(BindCheck, EveryEnvelopeOfAMeshIsRead) {
  host::ResetScene();
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({2, 0, 0}));
  CRef skin = Tube(host::SceneRoot(), "Skin");
  host::ApplyEnvelope(skin, {a}, {100, 100, 100});
  host::PutGlobal(skin, host::MakePose({0, 0, 1}));
  host::ApplyEnvelope(skin, {b}, {100, 100, 100});
  host::PutGlobal(skin, host::MakePose({0, 0, 0}));
  host::PutGlobal(b, host::MakePose({2, 4, 0}));

  const BindState state = InspectBindPoses();
  EXPECT_EQ(Names(state.away), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Names(state.movedMeshes), (std::vector<std::string>{"Skin"}));
  EXPECT_TRUE(state.conflicts.empty());
  host::ResetScene();
}

}  // namespace
}  // namespace orvane::runner
