// The check that a split rebuilds every envelope at its own bind poses
// (envelope/BindPoseCheck.cpp), driven through the loaded module: a split
// whose envelopes were bound at poses the actor reset cannot all give is
// refused before anything changes, and one whose envelopes agree keeps every
// envelope's bind.
#include <algorithm>
#include <functional>

#include "Fixtures.h"

namespace orvane_test {
namespace {

class BindPoseCheckTest : public ModuleTest {};

std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const host::LogEntry& e : host::Log()) {
    if (e.severity == XSI::siErrorMsg && e.message.rfind("Orvane:", 0) == 0) {
      out.push_back(e.message);
    }
  }
  return out;
}

// Every envelope's bind poses, by deformer name, in envelope order.
std::vector<std::vector<std::pair<std::string, Pose>>> BindPoses(const CRef& mesh) {
  std::vector<std::vector<std::pair<std::string, Pose>>> out;
  for (const CRef& envelope : host::Envelopes(mesh)) {
    auto& list = out.emplace_back();
    const std::vector<CRef> deformers = host::Deformers(envelope);
    for (size_t d = 0; d < deformers.size(); ++d) {
      list.emplace_back(host::FullName(deformers[d]), host::BindPose(envelope, d));
    }
  }
  return out;
}

struct ConflictCase {
  const char* rule;
  // Builds the scene (the arm "R B1 B2 B3 E" skinning "Skin" among it) and
  // selects what to split.
  std::function<void()> build;
  const char* logged;
};

// The envelopes of the scene were bound at different poses of one deformer:
// the split is refused with one line naming the mesh, both envelopes and
// the deformer, the command fails, and the scene, its poses included, is as
// it was.
TEST_F(BindPoseCheckTest, ASplitThatWouldBindAnEnvelopeAgainElsewhereIsRefusedAndChangesNothing) {
  const ConflictCase cases[] = {
      {"a mesh's second envelope bound after a bone was turned",
       [] {
         SkinnedArm arm = MakeSkinnedArm();
         Bend({arm.bones[1]}, 30.0);
         host::ApplyEnvelope(arm.mesh, {arm.bones[1], arm.bones[2]},
                             DistinctWeights(host::Points(arm.mesh).size(), 2));
         host::Select(arm.bones[0]);
       },
       "could not split the chain at bone \"B1\": envelope 2 of \"Skin\" binds \"B2\" at another "
       "pose than envelope 1 of \"Skin\", whose pose the actor reset gave it; re-enveloping "
       "\"Skin\" would bind it again there and move its points; the chain is left as it was."},
      {"a second mesh bound after the chain was moved",
       [] {
         SkinnedArm arm = MakeSkinnedArm();
         CRef cloak = MakeTube(host::SceneRoot(), "Cloak", 0.0, 4.0, 4);
         host::PutGlobal(arm.root, host::MakePose({0, 2, 0}));
         host::ApplyEnvelope(cloak, {arm.bones[0], arm.bones[1]},
                             DistinctWeights(host::Points(cloak).size(), 2));
         host::Select(arm.bones[1]);
       },
       "envelope of \"Cloak\" binds \"B1\" at another pose than the envelope of \"Skin\", whose "
       "pose the actor reset gave it; re-enveloping \"Cloak\" would bind it again there"},
      {"a null that is no chain element, bound elsewhere by a mesh found before",
       [] {
         CRef n = host::AddNull(host::SceneRoot(), "N", host::MakePose({3, 2, 0}));
         CRef other = MakeTube(host::SceneRoot(), "Other", 0.0, 1.0, 2);
         host::ApplyEnvelope(other, {n}, DistinctWeights(host::Points(other).size(), 1));
         host::PutGlobal(n, host::MakePose({3, 4, 0}));
         SkinnedArm arm = MakeSkinnedArm();
         host::ApplyEnvelope(arm.mesh, {n, arm.bones[2]},
                             DistinctWeights(host::Points(arm.mesh).size(), 2));
         host::Select(arm.bones[1]);
       },
       "envelope 2 of \"Skin\" binds \"N\" at another pose than the envelope of \"Other\""},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    c.build();
    // Posed away from every bind, so that the poses put back show.
    Bend({host::Find("B1")}, 15.0);
    const SceneState before = CaptureScene();
    host::ClearLog();

    EXPECT_EQ(RunOrvane(), XSI::CStatus::Fail);

    EXPECT_TRUE(ScenesEqual(before, CaptureScene()));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    EXPECT_TRUE(JournalLines("ApplyEnvelope").empty()) << "nothing was re-enveloped";
    EXPECT_TRUE(JournalLines("Add2DChain").empty()) << "nothing was built";
  }
}

// Two envelopes of a mesh and a second mesh, all bound at one pose of the
// chain: the split goes, and every envelope keeps its bind poses (under the
// new elements of the same names), so the points deform as before, at rest
// and posed, through the whole stack.
TEST_F(BindPoseCheckTest, EnvelopesBoundAtOnePoseKeepTheirBindPosesThroughTheSplit) {
  auto build = [] {
    SkinnedArm arm = MakeSkinnedArm();
    host::ApplyEnvelope(arm.mesh, {arm.bones[1], arm.bones[2]},
                        DistinctWeights(host::Points(arm.mesh).size(), 2));
    CRef cloak = MakeTube(host::SceneRoot(), "Cloak", 0.0, 4.0, 4);
    host::ApplyEnvelope(cloak, {arm.bones[0], arm.bones[1]},
                        DistinctWeights(host::Points(cloak).size(), 2));
    return arm;
  };
  // Every deformer put at one global pose by name, parents first, so that
  // the old chain and the new ones stand alike.
  auto pose = [] {
    const char* names[] = {"R", "B1", "B2", "B3", "E"};
    for (int i = 0; i < 5; ++i) {
      host::PutGlobal(host::Find(names[i]),
                      host::MakePose({i * 1.5, 0.5 * i, 0.0}, {0.0, 0.0, 12.0 * i}));
    }
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(PosesNear(host::MakePose({i * 1.5, 0.5 * i, 0.0}, {0.0, 0.0, 12.0 * i}),
                            host::Global(host::Find(names[i]))))
          << names[i];
    }
  };

  SkinnedArm arm = build();
  const auto skinBinds = BindPoses(arm.mesh);
  const auto cloakBinds = BindPoses(host::Find("Cloak"));
  const std::vector<Vector3d> skinRest = host::DeformedPoints(arm.mesh);
  pose();
  const std::vector<Vector3d> skinPosed = host::DeformedPoints(arm.mesh);
  const std::vector<Vector3d> cloakPosed = host::DeformedPoints(host::Find("Cloak"));

  host::ResetScene();
  arm = build();
  host::Select(arm.bones[1]);
  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);
  ASSERT_FALSE(host::Exists(arm.root));

  for (const auto& [mesh, binds] : {std::pair{"Skin", skinBinds}, std::pair{"Cloak", cloakBinds}}) {
    SCOPED_TRACE(mesh);
    const auto now = BindPoses(host::Find(mesh));
    ASSERT_EQ(now.size(), binds.size());
    for (size_t e = 0; e < binds.size(); ++e) {
      for (const auto& [name, bind] : binds[e]) {
        auto at = std::find_if(now[e].begin(), now[e].end(),
                               [&](const auto& entry) { return entry.first == name; });
        ASSERT_NE(at, now[e].end()) << name;
        EXPECT_TRUE(PosesNear(bind, at->second)) << "envelope " << e + 1 << ": " << name;
      }
    }
  }
  EXPECT_TRUE(PointsNear(skinRest, host::DeformedPoints(host::Find("Skin")), 1e-9));
  pose();
  EXPECT_TRUE(PointsNear(skinPosed, host::DeformedPoints(host::Find("Skin")), 1e-9));
  EXPECT_TRUE(PointsNear(cloakPosed, host::DeformedPoints(host::Find("Cloak")), 1e-9));
}

}  // namespace
}  // namespace orvane_test
