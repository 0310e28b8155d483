// The import rules on raw rigs made in the test: no file, no assimp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/formats/rig/RigRules.h"
#include "runner/record/HostSceneBuild.h"

namespace orvane::runner {
namespace {

// A raw rig of joints given by their local translations, and one mesh
// "Skin" on a top-level node whose points each sit on a joint, fully
// weighted to it (SkinEachJoint). Bind poses are the node poses.
struct RawRigMaker {
  RawRig raw;
  std::vector<int> joints;         // node indices of the skin's bones
  std::vector<PoseValue> globals;  // per node, as it was made

  RawRigMaker() {
    raw.source = "rig";
    raw.nodes.push_back(RawNode{"top", -1, PoseValue::Identity(), {}});
    globals.push_back(PoseValue::Identity());
  }

  int Node(const std::string& name, int parent, const Eigen::Vector3d& at) {
    RawNode n;
    n.name = name;
    n.parent = parent < 0 ? 0 : parent;
    n.local = PoseValue(Eigen::Translation3d(at));
    raw.nodes.push_back(n);
    globals.push_back(Global(static_cast<int>(raw.nodes.size()) - 1));
    return static_cast<int>(raw.nodes.size()) - 1;
  }

  // A -> B -> C, one unit apart along Y.
  void Line() { Node("C", Node("B", Node("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 1, 0}); }

  // Its global pose, from the node poses (a pose changed after the node was
  // made is taken for that node, not for its children).
  PoseValue Global(int node) const {
    const PoseValue& local = raw.nodes[node].local;
    return raw.nodes[node].parent < 0 ? local : globals.at(raw.nodes[node].parent) * local;
  }

  // A bone for each joint given (every node but the top one when none),
  // and a point at each of the first `points` joints weighted 1 to it.
  RawMesh& SkinEachJoint(std::vector<int> bones = {},
                         size_t points = std::numeric_limits<size_t>::max()) {
    if (bones.empty()) {
      for (size_t n = 1; n < raw.nodes.size(); ++n) bones.push_back(static_cast<int>(n));
    }
    joints = bones;
    RawMesh mesh;
    mesh.name = "Skin";
    for (size_t b = 0; b < bones.size(); ++b) {
      RawBone bone;
      bone.name = raw.nodes[bones[b]].name;
      bone.offset = Global(bones[b]).inverse(Eigen::Affine);
      if (b < points) {
        bone.weights.push_back(RawWeight{static_cast<unsigned>(b), 1.0});
        mesh.points.push_back(Global(bones[b]).translation() + Eigen::Vector3d(0.1, 0, 0));
      }
      mesh.bones.push_back(bone);
    }
    for (size_t p = 2; p < mesh.points.size(); ++p) {
      mesh.faces.push_back({long(p - 2), long(p - 1), long(p)});
    }
    raw.meshes.push_back(mesh);
    raw.nodes.push_back(RawNode{"Skin", 0, PoseValue::Identity(), {0}});
    return raw.meshes.back();
  }
};

const ObjectRecord* ChainOf(const SceneRecord& record, const std::string& name) {
  for (const ObjectRecord& o : record.objects) {
    if (o.kind != ObjectKind::kChain) continue;
    if (o.chain.effector.name == name) return &o;
    for (const ElementRecord& b : o.chain.bones) {
      if (b.name == name) return &o;
    }
  }
  return nullptr;
}

const EnvelopeRecord& SkinOf(const SceneRecord& record) {
  for (const ObjectRecord& o : record.objects) {
    if (o.name == "Skin") return o.mesh.envelopes.at(0);
  }
  throw std::runtime_error("no Skin");
}

double WeightOf(const EnvelopeRecord& envelope, size_t p, const std::string& name) {
  auto at = std::find(envelope.deformers.begin(), envelope.deformers.end(), name);
  if (at == envelope.deformers.end()) return -1.0;
  return envelope.weights[p * envelope.deformers.size() + (at - envelope.deformers.begin())];
}

std::vector<std::string> Names(const ObjectRecord& chain) {
  std::vector<std::string> names;
  for (const ElementRecord& b : chain.chain.bones) names.push_back(b.name);
  names.push_back(chain.chain.effector.name);
  return names;
}

// Hip -> Spine -> Chest
//    `-> Leg -> Knee -> Foot
TEST(RigRules, ABranchContinuesWithTheChildOfMostJointsAndStartsAChainUnderTheJoint) {
  RawRigMaker m;
  int hip = m.Node("Hip", -1, {0, 1, 0});
  m.Node("Chest", m.Node("Spine", hip, {0, 1, 0}), {0, 1, 0});
  m.Node("Foot", m.Node("Knee", m.Node("Leg", hip, {0.3, -0.5, 0}), {0, -0.5, 0}), {0, -0.4, 0});
  m.SkinEachJoint();
  const RigImport rig = ApplyRigRules(m.raw);
  const ObjectRecord* main = ChainOf(rig.record, "Hip");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Names(*main), (std::vector<std::string>{"Hip", "Leg", "Knee", "Foot"}));
  const ObjectRecord* branch = ChainOf(rig.record, "Spine");
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->parent, "Hip");
  EXPECT_EQ(Names(*branch), (std::vector<std::string>{"bone", "Spine", "Chest"}));
  EXPECT_EQ(rig.report.chains, 2u);
}

// A -> B (at A's place) -> C -> D
TEST(RigRules, AZeroLengthLinkIsMergedAndItsPointsGoToTheJointItMergesInto) {
  RawRigMaker m;
  m.Node("D", m.Node("C", m.Node("B", m.Node("A", -1, {0, 0, 0}), {0, 0, 0}), {1, 0, 0}),
         {1, 0, 0});
  m.SkinEachJoint();
  const RigImport rig = ApplyRigRules(m.raw);
  EXPECT_EQ(Names(*ChainOf(rig.record, "A")), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(WeightOf(SkinOf(rig.record), 1, "A"), 100.0);  // B's point
  EXPECT_EQ(WeightOf(SkinOf(rig.record), 1, "B"), -1.0);
}

struct BoundaryCase {
  const char* name;
  std::function<void(RawRigMaker&, int e, int c)> change;  // from the split's shape
  bool rSkins;                                             // R skins a point of its own
  bool kept;
};

class ChainBoundary : public testing::TestWithParam<BoundaryCase> {};

// A -> B -> E -> R (at E's place) -> C (at R's place) -> D, as a split
// leaves a chain cut after B: E the upper chain's effector, R the lower
// chain's root, C its first bone. R is kept, starting a chain of its own
// under E, when it skins nothing, is E's only joint child, and its only
// joint child C stands at its place with a joint away from it below;
// otherwise the zero-length link is merged as any other.
TEST_P(ChainBoundary, IsKeptOnlyWhereAChainEndsAndTheNextStarts) {
  const BoundaryCase& k = GetParam();
  RawRigMaker m;
  const int b = m.Node("B", m.Node("A", -1, {0, 0, 0}), {1, 0, 0});
  const int e = m.Node("E", b, {1, 0, 0});
  const int c = m.Node("C", m.Node("R", e, {0, 0, 0}), {0, 0, 0});
  m.Node("D", c, {1, 0, 0});
  k.change(m, e, c);
  // Every joint a bone; E and R skin nothing unless the case weights R.
  RawMesh& mesh = m.SkinEachJoint();
  for (RawBone& bone : mesh.bones) {
    if (bone.name == "E" || (bone.name == "R" && !k.rSkins)) {
      for (RawWeight& w : bone.weights) w.weight = 0.0;
    }
  }
  const RigImport rig = ApplyRigRules(m.raw);
  const ObjectRecord* upper = ChainOf(rig.record, "B");
  ASSERT_NE(upper, nullptr);
  const ObjectRecord* lower = nullptr;
  for (const ObjectRecord& o : rig.record.objects) {
    if (o.kind == ObjectKind::kChain && o.name == "R") lower = &o;
  }
  if (k.kept) {
    EXPECT_EQ(Names(*upper), (std::vector<std::string>{"A", "B", "E"}));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->parent, "E");
    EXPECT_EQ(Names(*lower).front(), "C");
    EXPECT_EQ(rig.record.file.added.count("R"), 0u);  // the file's own node: written back
  } else {
    EXPECT_EQ(lower, nullptr);
    EXPECT_NE(Names(*upper).back(), "E") << "B's chain goes on through the merged link";
  }
  // Either way the built scene holds the rig.
  host::ResetScene();
  EXPECT_NO_THROW(BuildHostScene(rig.record, "rig"));
  host::ResetScene();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChainBoundary,
    testing::Values(BoundaryCase{"as_a_split_leaves_it", [](RawRigMaker&, int, int) {}, false,
                                 true},
                    // R skins points: a zero-length joint of the file's own, merged.
                    BoundaryCase{"skinning_points", [](RawRigMaker&, int, int) {}, true, false},
                    // E has a second joint child: no chain ends at E.
                    BoundaryCase{"beside_another_child",
                                 [](RawRigMaker& m, int e, int) {
                                   m.Node("X", e, {0, 1, 0});
                                 },
                                 false, false},
                    // C stands away from R: no zero-length first bone below it.
                    BoundaryCase{"first_bone_away",
                                 [](RawRigMaker& m, int, int c) {
                                   m.raw.nodes[c].local =
                                       PoseValue(Eigen::Translation3d(0, 0.5, 0));
                                   m.globals[c] = m.Global(c);
                                   m.globals[c + 1] = m.Global(c + 1);
                                 },
                                 false, false},
                    // Nothing away below C: the lower chain would have no bone.
                    BoundaryCase{"nothing_away_below",
                                 [](RawRigMaker& m, int, int c) {
                                   m.raw.nodes[c + 1].local = PoseValue::Identity();
                                   m.globals[c + 1] = m.Global(c + 1);
                                 },
                                 false, false}),
    [](const testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; });

// A name that is no UTF-8 cannot be written to a file that holds text
// (glTF, the scene format): the host's name stands for it there.
TEST(RigRules, AFileNameThatIsNoUtf8IsNotKeptAsTheFilesName) {
  RawRigMaker m;
  m.Node("B\xB1", m.Node("A", -1, {0, 0, 0}), {1, 0, 0});
  m.SkinEachJoint();
  const RigImport rig = ApplyRigRules(m.raw);
  for (const auto& [host, file] : rig.record.file.fileNames) {
    EXPECT_NE(file, "B\xB1") << host;
  }
}

// Names the host cannot hold or that are taken get exactly the host's own
// names: the record built in the host keeps every one of them.
TEST(RigRules, NamesAreTheOnesTheHostGivesAndSurviveTheBuild) {
  RawRigMaker m;
  int a = m.Node("Arm.L", -1, {0, 0, 0});
  int b = m.Node("bone", a, {0, 1, 0});
  m.Node("Scene_Root", b, {0, 1, 0});
  m.SkinEachJoint();
  m.raw.nodes.push_back(RawNode{"Arm_L", 0, PoseValue::Identity(), {}});
  m.raw.nodes.push_back(RawNode{"root", 0, PoseValue::Identity(), {}});
  const RigImport rig = ApplyRigRules(m.raw);
  std::vector<std::string> names;
  for (const ObjectRecord& o : rig.record.objects) {
    names.push_back(o.name);
    for (const ElementRecord& e : o.chain.bones) names.push_back(e.name);
    if (o.kind == ObjectKind::kChain) names.push_back(o.chain.effector.name);
  }
  for (const char* expected : {"Arm_L", "bone", "Scene_Root_", "Arm_L1", "root", "root1"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  BuildHostScene(rig.record, "rig");
  for (const std::string& name : names) {
    EXPECT_TRUE(host::Exists(host::Find(name))) << name;
  }
}

namespace {

// The rules refuse raw with a message holding message; rule names the case.
void ExpectRefused(const RawRig& raw, const char* rule, const char* message) {
  try {
    ApplyRigRules(raw);
    ADD_FAILURE() << rule << ": not refused";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << rule << ": " << e.what();
  }
}

}  // namespace

// A -> B -> C, and a point far up with no weight: it goes to C, the
// nearest deformer.
TEST(RigRules, APointWithoutWeightGoesWhollyToItsNearestDeformer) {
  RawRigMaker m;
  m.Line();
  RawMesh& mesh = m.SkinEachJoint();
  mesh.points.push_back({0, 5, 0});
  const RigImport rig = ApplyRigRules(m.raw);
  EXPECT_EQ(rig.report.pointsUnweighted, 1u);
  EXPECT_EQ(WeightOf(SkinOf(rig.record), 3, "C"), 100.0);
  EXPECT_EQ(WeightOf(SkinOf(rig.record), 3, "A"), 0.0);
}

// A bone of the mesh that no node holds becomes a null at its bind pose.
TEST(RigRules, ABoneOfNoNodeBecomesANullAtItsBindPose) {
  RawRigMaker m;
  m.Node("B", m.Node("A", -1, {0, 0, 0}), {0, 1, 0});
  RawMesh& mesh = m.SkinEachJoint();
  RawBone loose;
  loose.name = "Loose";
  loose.offset = PoseValue(Eigen::Translation3d(-3, 0, 0));
  loose.weights.push_back(RawWeight{0, 0.5});
  mesh.bones.push_back(loose);
  const RigImport rig = ApplyRigRules(m.raw);
  auto null = std::find_if(rig.record.objects.begin(), rig.record.objects.end(),
                           [](const ObjectRecord& o) { return o.name == "Loose"; });
  ASSERT_NE(null, rig.record.objects.end());
  EXPECT_EQ(null->kind, ObjectKind::kNull);
  EXPECT_TRUE(null->placement.pose.translation().isApprox(Eigen::Vector3d(3, 0, 0)));
  EXPECT_NEAR(WeightOf(SkinOf(rig.record), 0, "Loose"), 100.0 / 3.0, 1e-12);
}

// Raw rigs the rules refuse, each with a message naming the file and what.
TEST(RigRules, RawRigsThatCannotBeBuiltAreRefusedWithAMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* rule;
    std::function<void(RawRigMaker&)> spoil;
    const char* message;
  } cases[] = {
      // No mesh has bones.
      {"no skeleton", [](RawRigMaker& m) { m.raw.meshes[0].bones.clear(); },
       "rig: no skeleton: no mesh of the file is skinned to bones"},
      // Bones are found by name.
      {"ambiguous",
       [](RawRigMaker& m) {
         m.Node("B", -1, {5, 0, 0});
       },
       "rig: joint names are ambiguous: 2 nodes are named \"B\""},
      // Chains hold uniform scale only.
      {"joint scale",
       [](RawRigMaker& m) {
         m.raw.nodes[2].local.linear() = Eigen::Vector3d(1, 3, 1).asDiagonal();
         m.raw.meshes[0].bones[1].offset = m.Global(2).inverse(Eigen::Affine);
       },
       "rig: joint \"B\" has a non-uniform scale"},
      // Transforms must be finite.
      {"transform", [nan](RawRigMaker& m) { m.raw.nodes[1].local(0, 3) = nan; },
       "rig: node \"A\" has a transform that is not finite"},
      // Points must be finite.
      {"point", [nan](RawRigMaker& m) { m.raw.meshes[0].points[1].y() = nan; },
       "rig: mesh \"Skin\": point 1 is not finite"},
      // A negative weight.
      {"negative weight", [](RawRigMaker& m) { m.raw.meshes[0].bones[0].weights[0].weight = -0.5; },
       "rig: mesh \"Skin\", point 0, joint \"A\": the weight -0.5 is negative or not finite"},
      // A weight that is not a number.
      {"NaN weight", [nan](RawRigMaker& m) { m.raw.meshes[0].bones[1].weights[0].weight = nan; },
       "rig: mesh \"Skin\", point 1, joint \"B\": the weight nan is negative or not finite"},
      // A weight for a point the mesh lacks.
      {"weight point", [](RawRigMaker& m) { m.raw.meshes[0].bones[1].weights[0].point = 9; },
       "rig: mesh \"Skin\", point 9, joint \"B\": a weight for a point the mesh lacks (it has 3)"},
      // Parents come before their children.
      {"parent order", [](RawRigMaker& m) { m.raw.nodes[1].parent = 3; },
       "rig: node \"A\" does not come after its parent"},
      // A node holds a mesh that is not there.
      {"mesh index", [](RawRigMaker& m) { m.raw.nodes.back().meshes.push_back(7); },
       "rig: node \"Skin\" holds a mesh the file lacks"},
  };
  for (const Case& c : cases) {
    RawRigMaker m;
    m.Line();
    m.SkinEachJoint();
    c.spoil(m);
    ExpectRefused(m.raw, c.rule, c.message);
  }
}

// A clip of the file that cannot be read is refused with one message naming
// the file, the clip and the channel.
TEST(RigRules, BadClipsAreRefusedNamingTheClipAndTheChannel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* rule;
    std::function<void(RawClip&)> spoil;
    const char* message;
  } cases[] = {
      // Key times must rise.
      {"order",
       [](RawClip& c) {
         c.channels[0].times = {0, 2, 1};
       },
       "rig: clip \"Walk\", channel 0 (\"B\" rotation): key times 1 and 2 are out of order"},
      // Key times must be finite.
      {"time", [nan](RawClip& c) { c.channels[0].times[1] = nan; },
       "rig: clip \"Walk\", channel 0 (\"B\" rotation): key time 1 is not finite"},
      // A rotation of zero length has no direction.
      {"zero rotation",
       [](RawClip& c) {
         std::fill(c.channels[0].values.begin() + 4, c.channels[0].values.begin() + 8, 0.0);
       },
       "rig: clip \"Walk\", channel 0 (\"B\" rotation): the rotation of key 1 has zero length"},
      // Channels find their node by name.
      {"unknown node", [](RawClip& c) { c.channels[0].target = "Z"; },
       "rig: clip \"Walk\", channel 0 (\"Z\" rotation): the file has no node of that name"},
      // One channel per node and property.
      {"twice", [](RawClip& c) { c.channels.push_back(c.channels[0]); },
       "rig: clip \"Walk\", channel 1 (\"B\" rotation): a second channel of that node and "
       "property"},
      // A clip past the key limit is not read into memory.
      {"too many keys", [](RawClip& c) { c.tooManyKeys = true; },
       "rig: clip \"Walk\": more than 2000000 keys in one clip"},
  };
  for (const Case& c : cases) {
    RawRigMaker m;
    m.Line();
    m.SkinEachJoint();
    RawClip clip;
    clip.name = "Walk";
    clip.statedDuration = 2;
    ChannelRecord turn;
    turn.target = "B";
    turn.property = ClipProperty::kRotation;
    turn.times = {0, 1, 2};
    turn.values = {0, 0, 0, 1, 0, 0, 0.5, 0.8660254037844386, 0, 0, 0, 1};
    clip.channels.push_back(turn);
    c.spoil(clip);
    m.raw.clips.push_back(clip);
    ExpectRefused(m.raw, c.rule, c.message);
  }
}

// A key past the clip's stated duration is repaired, and the import says so;
// the clip is carried onto the scene.
TEST(RigRules, AKeyPastTheStatedDurationRaisesTheDuration) {
  RawRigMaker m;
  m.Line();
  m.SkinEachJoint();
  RawClip clip;
  clip.name = "Walk";
  clip.statedDuration = 1;
  ChannelRecord turn;
  turn.target = "B";
  turn.property = ClipProperty::kRotation;
  turn.times = {0, 2};
  turn.values = {0, 0, 0, 1, 0, 0, 0.5, 0.8660254037844386};
  clip.channels.push_back(turn);
  m.raw.clips.push_back(clip);
  const RigImport rig = ApplyRigRules(m.raw);
  ASSERT_EQ(rig.record.clips.size(), 1u);
  EXPECT_EQ(rig.record.clips[0].duration, 2.0);
  EXPECT_FALSE(rig.record.clips[0].channels.empty());
  bool said = false;
  for (const ImportEvent& e : rig.report.events) {
    said = said || e.detail.find("past the clip's stated duration") != std::string::npos;
  }
  EXPECT_TRUE(said);
}

// J0 -> J1 -> ... -> J11999, each at its parent's place but the last: one
// merge after another, as deep as the file goes.
TEST(RigRules, ALineOfTwelveThousandMergedJointsIsWalkedWithoutRecursion) {
  RawRigMaker m;
  int parent = -1;
  for (int j = 0; j < 12000; ++j) {
    parent = m.Node("J" + std::to_string(j), parent, {j == 11999 ? 1.0 : 0.0, 0, 0});
  }
  m.SkinEachJoint({1, 12000});
  const RigImport rig = ApplyRigRules(m.raw);
  EXPECT_EQ(Names(*ChainOf(rig.record, "J0")), (std::vector<std::string>{"J0", "J11999"}));
}

// J0 -> J1 -> ... with a leaf L<j> beside every J<j+1>: a branch at each
// joint, each one deeper than the one before.
//   J0 -> J1 -> J2 -> ...
//    `-> L0 `-> L1
TEST(RigRules, ABranchAtEveryJointOfALongLineIsWalkedWithoutRecursion) {
  RawRigMaker m;
  int parent = -1;
  for (int j = 0; j < 12000; ++j) {
    const int joint = m.Node("J" + std::to_string(j), parent, {0, 1, 0});
    if (parent >= 0) m.Node("L" + std::to_string(j), parent, {1, 0, 0});
    parent = joint;
  }
  m.SkinEachJoint({}, 3);
  const RigImport rig = ApplyRigRules(m.raw);
  EXPECT_EQ(rig.report.chains, 1u + 11999u);
  ASSERT_NE(ChainOf(rig.record, "L11999"), nullptr);
  EXPECT_EQ(ChainOf(rig.record, "L11999")->parent, "J11998");
}

// Hub with 30,000 leaf joints around it: one chain through the first leaf,
// a branch for each other.
TEST(RigRules, AStarOfManyBranchesMakesAChainPerBranch) {
  RawRigMaker m;
  const int hub = m.Node("Hub", -1, {0, 0, 0});
  for (int j = 0; j < 30000; ++j) {
    const double angle = 2 * M_PI * j / 30000;
    m.Node("S" + std::to_string(j), hub, {std::cos(angle), std::sin(angle), 0});
  }
  m.SkinEachJoint({}, 3);
  const RigImport rig = ApplyRigRules(m.raw);
  EXPECT_EQ(rig.report.chains, 30000u);
  EXPECT_EQ(Names(*ChainOf(rig.record, "Hub")), (std::vector<std::string>{"Hub", "S0"}));
  EXPECT_EQ(ChainOf(rig.record, "S29999")->parent, "Hub");
}

}  // namespace
}  // namespace orvane::runner
