// The importer through its rules and through the runner: one small rig
// each, built with tinygltf and read back through assimp, and the scenes
// they make in the host; broken, posed and hostile rig files through the
// commands, each refused with one message naming its true cause or
// converted and split, nothing written when refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "control/Host.h"
#include "runner/cli/ConvertCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/common/Limits.h"
#include "runner/formats/SceneFiles.h"
#include "runner/formats/assimp/RigImport.h"
#include "runner/record/HostSceneBuild.h"
#include "tests/runner/support/GltfNodeLocal.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/RigFacts.h"
#include "tests/runner/support/SplitRun.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

const std::string kWork = ORVANE_RIG_WORK;

RigImport Import(const GltfRig& rig) { return ImportRigFromMemory(rig.Glb(), "glb", "rig.glb"); }

bool Fired(const ImportReport& report, ImportRule rule) {
  return std::any_of(report.events.begin(), report.events.end(),
                     [&](const ImportEvent& e) { return e.rule == rule; });
}

const ObjectRecord* Object(const SceneRecord& record, const std::string& name) {
  for (const ObjectRecord& o : record.objects) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// The chain whose bones or effector hold name.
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

std::vector<std::string> BoneNames(const ObjectRecord& chain) {
  std::vector<std::string> names;
  for (const ElementRecord& b : chain.chain.bones) names.push_back(b.name);
  return names;
}

const EnvelopeRecord& SkinOf(const SceneRecord& record) {
  const ObjectRecord* mesh = Object(record, "Skin");
  EXPECT_NE(mesh, nullptr);
  return mesh->mesh.envelopes.at(0);
}

// The weight (0..100) of point p to deformer name.
double WeightOf(const EnvelopeRecord& envelope, size_t p, const std::string& name) {
  auto at = std::find(envelope.deformers.begin(), envelope.deformers.end(), name);
  if (at == envelope.deformers.end()) return -1.0;
  return envelope.weights[p * envelope.deformers.size() + (at - envelope.deformers.begin())];
}

// Hip -> Spine -> Chest
//    `-> Leg -> Knee
TEST(RigImport, ABranchContinuesTheChainWithTheFirstOfItsLargestChildren) {
  GltfRig rig;
  int hip = rig.Add("Hip", -1, {0, 1, 0});
  int spine = rig.Add("Spine", hip, {0, 1, 0});
  rig.Add("Chest", spine, {0, 1, 0});
  int leg = rig.Add("Leg", hip, {0.3, -0.5, 0});
  rig.Add("Knee", leg, {0, -0.5, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kTreeToChains));
  const ObjectRecord* main = ChainOf(rigImport.record, "Hip");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(BoneNames(*main), (std::vector<std::string>{"Hip", "Spine"}));
  EXPECT_EQ(main->chain.effector.name, "Chest");
  EXPECT_EQ(main->parent, "");
  // The leg starts at the hip, under the hip's bone; its first bone is
  // the link from the hip to the leg, which no joint of the file moves.
  const ObjectRecord* branch = ChainOf(rigImport.record, "Leg");
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->parent, "Hip");
  ASSERT_EQ(branch->chain.bones.size(), 2u);
  EXPECT_EQ(branch->chain.bones[1].name, "Leg");
  EXPECT_EQ(branch->chain.effector.name, "Knee");
  EXPECT_TRUE(branch->chain.joints[0].isApprox(Eigen::Vector3d(0, 1, 0)));
  EXPECT_EQ(rigImport.report.chains, 2u);
}

// A -> B (at A's place) -> C -> D
TEST(RigImport, AZeroLengthLinkIsMergedAndItsWeightsGoToTheJointItMergesInto) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 0, 0});
  int c = rig.Add("C", b, {1, 0, 0});
  rig.Add("D", c, {1, 0, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kZeroLengthLink));
  const ObjectRecord* chain = ChainOf(rigImport.record, "A");
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(BoneNames(*chain), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(ChainOf(rigImport.record, "B"), nullptr);
  const EnvelopeRecord& skin = SkinOf(rigImport.record);
  EXPECT_EQ(WeightOf(skin, 3, "A"), 100.0);  // B's first point
  EXPECT_EQ(WeightOf(skin, 3, "B"), -1.0);
  BuildHostScene(rigImport.record, "rig.glb");
}

// A -> B -> C (a leaf, weighted)
TEST(RigImport, ALeafJointsWeightsStayOnTheEffectorAtItsPlace) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kLeafWeights));
  EXPECT_EQ(ChainOf(rigImport.record, "C")->chain.effector.name, "C");
  EXPECT_EQ(WeightOf(SkinOf(rigImport.record), 6, "C"), 100.0);
  BuildHostScene(rigImport.record, "rig.glb");
  EXPECT_TRUE(host::Global(host::Find("C")).translation().isApprox(Eigen::Vector3d(0, 2, 0), 1e-6));
}

// R1 -> a -> b     R2 -> c -> d
TEST(RigImport, TwoRootsMakeTwoChainsAtTheSceneRoot) {
  GltfRig rig;
  int r1 = rig.Add("R1", -1, {0, 0, 0});
  rig.Add("b", rig.Add("a", r1, {0, 1, 0}), {0, 1, 0});
  int r2 = rig.Add("R2", -1, {2, 0, 0});
  rig.Add("d", rig.Add("c", r2, {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  EXPECT_EQ(rigImport.report.chains, 2u);
  EXPECT_EQ(ChainOf(rigImport.record, "R1")->parent, "");
  EXPECT_EQ(ChainOf(rigImport.record, "R2")->parent, "");
  EXPECT_NE(ChainOf(rigImport.record, "R1"), ChainOf(rigImport.record, "R2"));
}

// A -> B -> C, saved with B turned 90 degrees away from its bind pose
TEST(RigImport, APosedFileIsBuiltAtTheBindPoseOfTheOffsetMatrices) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.SkinEachJoint();
  // Bound straight up; saved with B and C bent about Z.
  for (int j : {0, 1, 2}) rig.bindOverride.emplace_back(j, rig.Global(j));
  rig.nodes[b].rotation = Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ());
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kPosedFile));
  EXPECT_GT(rigImport.report.largestPoseOffset, 0.5);
  const ObjectRecord* chain = ChainOf(rigImport.record, "A");
  ASSERT_EQ(chain->chain.joints.size(), 3u);
  EXPECT_TRUE(chain->chain.joints[2].isApprox(Eigen::Vector3d(0, 2, 0), 1e-6));
}

// A -> B -> C -> D -> Tip (a node that skins nothing)
//       `-> E -> F
// bound straight up, saved with A moved and turned and B turned: the scene
// stands as the file does, its envelope bound at the bind pose.
TEST(RigImport, APosedFileKeepsItsPoseWithTheEnvelopeBoundAtTheBindPose) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  int d = rig.Add("D", rig.Add("C", b, {0, 1, 0}), {0, 1, 0});
  rig.Add("F", rig.Add("E", b, {0.5, 0.5, 0}), {0.5, 0, 0});
  rig.SkinEachJoint();
  RigNode tip;
  tip.name = "Tip";
  tip.parent = d;
  tip.translation = {0, 0.5, 0};
  rig.nodes.push_back(tip);
  for (size_t j = 0; j < rig.joints.size(); ++j) {
    rig.bindOverride.emplace_back(rig.joints[j], rig.Global(rig.joints[j]));
  }
  rig.nodes[a].translation = {1, 0, 0};
  rig.nodes[a].rotation = Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitX());
  rig.nodes[b].rotation = Eigen::AngleAxisd(0.7, Eigen::Vector3d::UnitZ());
  RigImport rigImport = Import(rig);
  auto posed = std::find_if(rigImport.report.events.begin(), rigImport.report.events.end(),
                            [](const ImportEvent& e) { return e.rule == ImportRule::kPosedFile; });
  ASSERT_NE(posed, rigImport.report.events.end());
  EXPECT_NE(posed->detail.find("keeps the file's pose"), std::string::npos) << posed->detail;

  BuildHostScene(rigImport.record, "rig.glb");
  auto expectPoints = [](const std::vector<Eigen::Vector3d>& expected, const char* when) {
    const std::vector<Eigen::Vector3d> points = host::DeformedPoints(host::Find("Skin"));
    ASSERT_EQ(points.size(), expected.size());
    for (size_t p = 0; p < points.size(); ++p) {
      EXPECT_LT((points[p] - expected[p]).norm(), 1e-6) << when << ", point " << p;
    }
  };
  expectPoints(rig.PosedPoints(), "as the file stands");
  for (size_t n = 0; n < rig.nodes.size(); ++n) {
    const std::string& name = rig.nodes[n].name;
    EXPECT_LT((host::Global(host::Find(name)).translation() - rig.Global(n).translation()).norm(),
              1e-6)
        << name;
  }
  // The main chain's root and the branch's stand at the joints they start at.
  EXPECT_LT((host::Global(host::Find("root")).translation() - rig.Global(a).translation()).norm(),
            1e-6);
  EXPECT_LT((host::Global(host::Find("root1")).translation() - rig.Global(b).translation()).norm(),
            1e-6);
  const XSI::CRef envelope = host::Envelopes(host::Find("Skin")).at(0);
  const std::vector<XSI::CRef> deformers = host::Deformers(envelope);
  for (size_t k = 0; k < deformers.size(); ++k) {
    const std::string name = host::Name(deformers[k]);
    for (size_t j = 0; j < rig.joints.size(); ++j) {
      if (rig.nodes[rig.joints[j]].name != name) continue;
      EXPECT_LT((host::BindPose(envelope, k).translation() - rig.Bind(j).translation()).norm(),
                1e-6)
          << name;
    }
  }
  host::RunScript("ResetActor");
  expectPoints(rig.points, "at the bind pose");
}

// Armature (scale 1, 2, 1) -> A -> B -> C
TEST(RigImport, NonUniformScaleAboveTheChainsIsKeptOnTheNull) {
  GltfRig rig;
  RigNode armature;
  armature.name = "Armature";
  armature.scale = {1, 2, 1};
  rig.nodes.push_back(armature);
  int a = rig.Add("A", 0, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {1, 1, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  const ObjectRecord* null = Object(rigImport.record, "Armature");
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->kind, ObjectKind::kNull);
  EXPECT_TRUE(null->placement.pose.linear().isApprox(
      Eigen::Vector3d(1, 2, 1).asDiagonal().toDenseMatrix()));
  EXPECT_EQ(ChainOf(rigImport.record, "A")->parent, "Armature");
  // The bones end where the scaled joints stand.
  EXPECT_TRUE(
      ChainOf(rigImport.record, "A")->chain.joints[2].isApprox(Eigen::Vector3d(1, 4, 0), 1e-6));
}

// Bad rigs: each refused with one message naming the file and what is wrong.
TEST(RigImport, RigsThatCannotBeBuiltAreRefusedWithAMessage) {
  struct Case {
    const char* rule;
    std::function<void(GltfRig&)> make;
    const char* message;
  } cases[] = {
      // A joint with a non-uniform scale of its own, below another joint.
      {"joint scale",
       [](GltfRig& rig) {
         int a = rig.Add("A", -1, {0, 0, 0});
         int b = rig.Add("B", a, {0, 1, 0});
         rig.nodes[b].scale = {1, 3, 1};
         rig.Add("C", b, {0, 1, 0});
         rig.SkinEachJoint();
       },
       "rig.glb: joint \"B\" has a non-uniform scale"},
      // Bones are found by name: two nodes of one bone's name.
      {"ambiguous names",
       [](GltfRig& rig) {
         int a = rig.Add("A", -1, {0, 0, 0});
         rig.Add("Hand", a, {0, 1, 0});
         RigNode other;
         other.name = "Hand";
         rig.nodes.push_back(other);
         rig.SkinEachJoint();
       },
       "rig.glb: joint names are ambiguous: 2 nodes are named \"Hand\""},
      // A bone that no node holds, bound with a non-uniform scale: its null
      // would be a joint of the glTF file written from the scene.
      {"outside bone scale",
       [](GltfRig& rig) {
         int a = rig.Add("A", -1, {0, 0, 0});
         rig.Add("B", a, {0, 1, 0});
         int loose = rig.Add("Loose", -1, {2, 0, 0});
         rig.nodes[loose].inScene = false;
         rig.bindOverride.emplace_back(loose, Eigen::Affine3d(Eigen::Translation3d(2, 0, 0) *
                                                              Eigen::Scaling(1.0, 1.0, 1e-8)));
         rig.SkinEachJoint();
       },
       "rig.glb: joint \"Loose\" has a non-uniform scale"},
  };
  for (const Case& c : cases) {
    GltfRig rig;
    c.make(rig);
    try {
      Import(rig);
      ADD_FAILURE() << c.rule << ": not refused";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.rule << ": " << e.what();
    }
  }
}

TEST(RigImport, BytesThatAreNoRigFileAreRefusedNamingTheSource) {
  try {
    ImportRigFromMemory("certainly not a model", "fbx", "junk.fbx");
    ADD_FAILURE() << "not refused";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("junk.fbx: cannot read the file", 0), 0u) << e.what();
  }
}

// Arm.L -> Hand ; a node Arm_L beside: the host's rule makes it Arm_L1
TEST(RigImport, NamesTheHostCannotHoldAreChangedByItsRuleAndReported) {
  GltfRig rig;
  int arm = rig.Add("Arm.L", -1, {0, 0, 0});
  rig.Add("Hand", arm, {0, 1, 0});
  rig.SkinEachJoint();
  RigNode beside;
  beside.name = "Arm_L";
  rig.nodes.push_back(beside);
  RigImport rigImport = Import(rig);
  EXPECT_EQ(ChainOf(rigImport.record, "Arm_L")->chain.bones[0].name, "Arm_L");
  EXPECT_NE(Object(rigImport.record, "Arm_L1"), nullptr);
  std::vector<std::string> renames;
  for (const ImportEvent& e : rigImport.report.events) {
    if (e.rule == ImportRule::kRename) renames.push_back(e.detail);
  }
  EXPECT_EQ(renames,
            (std::vector<std::string>{"\"Arm.L\" -> \"Arm_L\"", "\"Arm_L\" -> \"Arm_L1\""}));
  BuildHostScene(rigImport.record, "rig.glb");
  EXPECT_TRUE(host::Exists(host::Find("Arm_L1")));
}

// A -> B -> C with points weighted 0.5 + 0.45 (and one 0.7 + 0.6)
TEST(RigImport, WeightsAreNormalisedTo100AndTheReportGivesTheTotals) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.points = {{0, 0.5, 0}, {0, 1.5, 0}, {0.1, 1, 0}};
  rig.influences = {{{0, 0.5f}, {1, 0.45f}}, {{1, 0.7f}, {2, 0.6f}}, {{1, 1.0f}}};
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kWeightsNormalised));
  EXPECT_EQ(rigImport.report.pointsOff, 2u);
  EXPECT_NEAR(rigImport.report.lowestTotal, 0.95, 1e-6);
  EXPECT_NEAR(rigImport.report.highestTotal, 1.3, 1e-6);
  const EnvelopeRecord& skin = SkinOf(rigImport.record);
  EXPECT_NEAR(WeightOf(skin, 0, "A"), 100.0 * 0.5 / 0.95, 1e-4);
  EXPECT_NEAR(WeightOf(skin, 1, "C"), 100.0 * 0.6 / 1.3, 1e-4);
  for (size_t p = 0; p < 3; ++p) {
    double total = 0.0;
    for (size_t d = 0; d < skin.deformers.size(); ++d)
      total += skin.weights[p * skin.deformers.size() + d];
    EXPECT_NEAR(total, 100.0, 1e-9);
  }
}

// A -> B -> C, a point at C's place with no weight at all
TEST(RigImport, APointWithoutWeightsGoesToItsNearestDeformerAndIsReported) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.SkinEachJoint();
  rig.points.push_back({0.1, 2.0, 0});
  rig.influences.push_back({{0, 0.0f}});
  RigImport rigImport = Import(rig);
  EXPECT_TRUE(Fired(rigImport.report, ImportRule::kUnweightedPoints));
  EXPECT_EQ(rigImport.report.pointsUnweighted, 1u);
  EXPECT_EQ(WeightOf(SkinOf(rigImport.record), rig.points.size() - 1, "C"), 100.0);
}

// J0 -> J1 -> ... -> J5 with one point on all six
TEST(RigImport, APointOfSixInfluencesKeepsAllSix) {
  GltfRig rig;
  int parent = -1;
  for (int j = 0; j < 6; ++j)
    parent = rig.Add("J" + std::to_string(j), parent, {0, j ? 1.0 : 0.0, 0});
  rig.SkinEachJoint();
  rig.points.push_back({0.2, 2.5, 0});
  rig.influences.push_back({{0, 0.1f}, {1, 0.1f}, {2, 0.2f}, {3, 0.2f}, {4, 0.3f}, {5, 0.1f}});
  RigImport rigImport = Import(rig);
  const EnvelopeRecord& skin = SkinOf(rigImport.record);
  const size_t last = rig.points.size() - 1;
  EXPECT_NEAR(WeightOf(skin, last, "J4"), 30.0, 1e-4);
  EXPECT_NEAR(WeightOf(skin, last, "J5"), 10.0, 1e-4);
  EXPECT_NEAR(WeightOf(skin, last, "J0"), 10.0, 1e-4);
}

// glTF binds a skin's joints by their inverse bind matrices alone: an
// armature moved and turned above the skeleton, and the skinned mesh
// node's own pose, move nothing twice.
TEST(RigImport, AGltfSkinIsBoundByItsInverseBindMatricesAloneWhateverTheMeshNodesPose) {
  const GltfRig rig = GltfRig::MovedArmature();
  RigImport rigImport = Import(rig);
  EXPECT_FALSE(Fired(rigImport.report, ImportRule::kPosedFile));
  BuildHostScene(rigImport.record, "rig.glb");
  const std::vector<Eigen::Vector3d> points = host::DeformedPoints(host::Find("Skin"));
  ASSERT_EQ(points.size(), rig.points.size());
  for (size_t p = 0; p < points.size(); ++p) {
    EXPECT_LT((points[p] - rig.points[p]).norm(), 1e-5) << "point " << p;
  }
  for (size_t n = 1; n < rig.nodes.size(); ++n) {
    const XSI::CRef object = host::Find(host::LegalName(rig.nodes[n].name));
    ASSERT_TRUE(host::Exists(object)) << rig.nodes[n].name;
    EXPECT_LT((host::Global(object).translation() - rig.Global(n).translation()).norm(), 1e-5)
        << rig.nodes[n].name;
  }
}

// Armature -> A (scale 1, 3, 1) -> B -> C: the top joint's scale is the
// chain's place in the scene, which the chain holds by global poses; the
// scene deforms as the file does at rest.
TEST(RigImport, ANonUniformScaleOnTheTopJointIsKeptByTheBindPoses) {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  rig.nodes[a].scale = {1, 3, 1};
  rig.Add("C", rig.Add("B", a, {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  RigImport rigImport = Import(rig);
  BuildHostScene(rigImport.record, "rig.glb");
  const std::vector<Eigen::Vector3d> points = host::DeformedPoints(host::Find("Skin"));
  ASSERT_EQ(points.size(), rig.points.size());
  for (size_t p = 0; p < points.size(); ++p) {
    EXPECT_LT((points[p] - rig.points[p]).norm(), 1e-5) << "point " << p;
  }
  EXPECT_LT((host::Global(host::Find("C")).translation() - Eigen::Vector3d(0, 6, 0)).norm(), 1e-5);
}

// A second reader of the file runs in the import child with assimp: what
// it changes of the raw rig is handed over, what it changes of the process
// stays in the child, and its crash or refusal is told as the import's.
TEST(RigImport, TheReaderBesideAssimpRunsInTheImportChild) {
  const std::filesystem::path folder = FreshTestFolder("rig-import");
  const std::string path = (folder / "rig.glb").string();
  GltfRig rig;
  rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  WriteFileAtomically(path, rig.Glb());

  static int touched = 0;
  const RigImport read = ImportRig(path, [](RawRig& raw) {
    ++touched;
    raw.notCarried.push_back("handed over");
  });
  EXPECT_EQ(touched, 0);
  EXPECT_TRUE(
      std::any_of(read.report.events.begin(), read.report.events.end(), [](const ImportEvent& e) {
        return e.rule == ImportRule::kNotCarried && e.detail == "handed over";
      }));

  auto refusal = [&](const std::function<void(RawRig&)>& reader) {
    try {
      ImportRig(path, reader);
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string("not refused");
  };
  EXPECT_EQ(refusal([](RawRig&) { Fail("rig.glb", "refused beside assimp"); }),
            "rig.glb: refused beside assimp");
  EXPECT_EQ(refusal([](RawRig&) { std::abort(); })
                .rfind(Printable(path) + ": cannot read the file: a reader of its format (assimp; "
                                         "tinygltf too for glTF) fails on it (it "
                                         "crashed (signal 6",
                       0),
            0u);
}

// A -- B -- B: two skin joints of one name make two bones of that name in
// assimp's mesh, which the structure check refuses.
TEST(RigImport, TwoBonesOfOneNameInAMeshAreRefused) {
  GltfRig rig;
  rig.Add("B", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  try {
    Import(rig);
    ADD_FAILURE() << "not refused";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("name = \"B\" has the same name as mBones["),
              std::string::npos)
        << e.what();
  }
}

// ----------------------------------------------------------------------
// Broken rig files through the runner, bytes in: each is refused with exit
// code 2 and one message naming the file, and nothing is written.

std::string Little32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// A glb holding one chunk of the given type and content.
std::string Glb(const std::string& type, std::string content) {
  while (content.size() % 4) content += ' ';
  const std::string chunk = Little32(static_cast<uint32_t>(content.size())) + type + content;
  return "glTF" + Little32(2) + Little32(static_cast<uint32_t>(12 + chunk.size())) + chunk;
}

std::string ValidGlb() {
  GltfRig rig;
  rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  return rig.Glb();
}

TEST(BadRigFile, EachIsRefusedWithOneMessageNamingItAndNothingWritten) {
  const std::string valid = ValidGlb();
  struct Case {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"empty.glb", ""},
      {"empty.fbx", ""},
      {"truncated.glb", valid.substr(0, valid.size() / 2)},
      {"header-only.glb", valid.substr(0, 12)},
      {"bogus-json.glb",
       Glb("JSON", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"mesh\": ")},
      {"json-not-object.glb", Glb("JSON", "[1, 2, 3]")},
      {"garbage.fbx", std::string("Kaydara FBX Binary  \0\x1a\0", 23) + Little32(7400) +
                          std::string(64, '\xff') + "garbage after the header"},
      {"garbage.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"byteLength\": -5}]"},
  };
  const std::string dir = kWork + "/input/bad";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    const std::string in = dir + "/" + c.file, out = dir + "/" + c.file + "-out.glb";
    WriteFileAtomically(in, c.bytes);
    std::filesystem::remove(out);
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.module = ORVANE_MODULE_PATH;
    std::ostringstream report, errors;
    EXPECT_EQ(RunSplit(options, report, errors), kExitInput) << c.file << "\n" << report.str();
    const std::string message = errors.str();
    EXPECT_EQ(message.rfind("orvane: " + in + ": ", 0), 0u) << c.file << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.file << ": " << message;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.file;
    EXPECT_EQ(ReadTextFile(in), c.bytes) << c.file << " was changed";
  }
}

// ----------------------------------------------------------------------
// Rig files saved posed through the runner: the pose is kept by convert to
// a scene file and to glTF, and a split compares at the bind pose and
// writes its glTF there. Every glTF written here is checked by the Khronos
// validator afterwards (CTest).

const std::string kModels = ORVANE_ASSIMP_MODELS;

// A -> B -> C -> D, bound straight up, saved with A turned about X and B
// about Z.
GltfRig PosedRig() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("D", rig.Add("C", b, {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  for (int j = 0; j < 4; ++j) rig.bindOverride.emplace_back(j, rig.Global(j));
  rig.nodes[a].rotation = Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitX());
  rig.nodes[b].rotation = Eigen::AngleAxisd(0.7, Eigen::Vector3d::UnitZ());
  return rig;
}

std::string PosedRigFile() {
  std::filesystem::create_directories(kWork + "/input");
  const std::string path = kWork + "/input/posed-rig.glb";
  WriteFileAtomically(path, PosedRig().Glb());
  return path;
}

bool ImportedPosed(const SceneInput& input) {
  return input.import &&
         std::any_of(input.import->events.begin(), input.import->events.end(),
                     [](const ImportEvent& e) { return e.rule == ImportRule::kPosedFile; });
}

// Reads in, builds it and writes it to out; returns what was written.
std::string Convert(const std::string& in, const std::string& out) {
  SceneInput input = ReadSceneInput(in);
  BuildHostScene(input.record, in);
  const std::string text = FormatSceneOutput(out, input.record, input.record.clips);
  WriteFileAtomically(out, text);
  return text;
}

RigFacts FactsOf(const std::string& path, bool* posed = nullptr) {
  SceneInput input = ReadSceneInput(path);
  if (posed) *posed = ImportedPosed(input);
  BuildHostScene(input.record, path);
  return ReadRigFacts();
}

// The posed points stand away from the points at rest: the file is posed.
bool Moves(const RigFacts& facts) {
  for (const auto& [mesh, points] : facts.posed) {
    for (size_t p = 0; p < points.size(); ++p) {
      if ((points[p] - facts.points.at(mesh)[p]).norm() > 1e-3 * facts.size.at(mesh)) return true;
    }
  }
  return false;
}

struct PosedCase {
  const char* name;
  std::function<std::string()> file;
};

void PrintTo(const PosedCase& c, std::ostream* out) { *out << c.name; }

class PosedFile : public testing::TestWithParam<PosedCase> {};

TEST_P(PosedFile, ConvertKeepsThePoseInSceneFilesAndInGltf) {
  const std::string in = GetParam().file();
  bool posed = false;
  const RigFacts source = FactsOf(in, &posed);
  EXPECT_TRUE(posed);
  EXPECT_TRUE(Moves(source));

  // The scene file keeps the pose and the bind poses, load after save
  // giving the same bytes.
  const std::string json = kWork + "/" + GetParam().name + "-posed.json";
  const std::string saved = Convert(in, json);
  const RigFacts fromJson = FactsOf(json);
  ExpectSameRig(source, fromJson);
  ExpectSamePoints(source.posed, fromJson.posed, source.size);
  const std::string again = kWork + "/" + GetParam().name + "-posed-again.json";
  EXPECT_EQ(Convert(json, again), saved);
  EXPECT_EQ(Convert(again, json), saved);

  // glTF keeps the node poses and the bind poses: it reads back posed.
  const std::string glb = kWork + "/" + GetParam().name + "-posed.glb";
  Convert(in, glb);
  bool glbPosed = false;
  const RigFacts fromGlb = FactsOf(glb, &glbPosed);
  EXPECT_TRUE(glbPosed);
  ExpectSameRig(source, fromGlb);
  ExpectSamePoints(source.posed, fromGlb.posed, source.size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PosedFile,
    testing::Values(PosedCase{"small", PosedRigFile},
                    PosedCase{"anim_test", [] { return kModels + "/X/anim_test.x"; }},
                    PosedCase{"simple_skin",
                              [] { return kModels + "/glTF2/simple_skin/simple_skin.gltf"; }}),
    [](const testing::TestParamInfo<PosedCase>& info) { return std::string(info.param.name); });

// Each skin joint's global pose, from the nodes of a glTF file, times its
// inverse bind matrix: the identity when the skin stands at its bind pose.
std::vector<Eigen::Matrix4d> JointsTimesInverseBinds(const std::string& path) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    for (int c : model.nodes[n].children) parent[c] = static_cast<int>(n);
  }
  std::function<Eigen::Affine3d(int)> global = [&](int n) {
    const Eigen::Affine3d local = GltfNodeLocal(model.nodes[n]);
    return parent[n] < 0 ? local : global(parent[n]) * local;
  };
  std::vector<Eigen::Matrix4d> products;
  for (const tinygltf::Skin& skin : model.skins) {
    const tinygltf::Accessor& a = model.accessors[skin.inverseBindMatrices];
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    const float* data = reinterpret_cast<const float*>(model.buffers[v.buffer].data.data() +
                                                       v.byteOffset + a.byteOffset);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      const Eigen::Matrix4d inverseBind =
          Eigen::Map<const Eigen::Matrix4f>(data + 16 * j).cast<double>();
      products.push_back(global(skin.joints[j]).matrix() * inverseBind);
    }
  }
  return products;
}

TEST(PosedSplit, ComparesAtTheBindPoseAndWritesTheGltfThere) {
  const std::string in = PosedRigFile(), out = kWork + "/posed-rig-split.glb";
  const RigFacts source = FactsOf(in);
  const SplitRun run = RunSplitOf(in, out, "B");
  ASSERT_EQ(run.code, kExitOk) << run.report << run.errors;
  const std::string& text = run.report;
  EXPECT_NE(text.find("rule posed file:"), std::string::npos) << text;
  EXPECT_NE(text.find("NOTE: the rig stood away from its bind pose: "), std::string::npos) << text;
  EXPECT_NE(text.find("compared with the scene put at its bind pose"), std::string::npos) << text;
  // The NOTE lists the deformers the file poses, none that stands off its
  // bind pose by the file's float32 rounding alone.
  const size_t note = text.find("NOTE: the rig stood away");
  const std::string line = text.substr(note, text.find('\n', note) - note);
  const std::string turned = " away, turned ";
  size_t listed = 0;
  for (size_t at = line.find(turned); at != std::string::npos; at = line.find(turned, at + 1)) {
    const size_t open = line.rfind('(', at);
    ASSERT_NE(open, std::string::npos) << line;
    const double away = std::stod(line.substr(open + 1, at - open - 1));
    const double degrees = std::stod(line.substr(at + turned.size()));
    EXPECT_TRUE(away > 1e-4 || degrees > 1e-3) << line;
    ++listed;
  }
  EXPECT_GT(listed, 0u) << line;
  EXPECT_NE(text.find("All checks passed"), std::string::npos) << text;
  EXPECT_NE(text.find("(new)"), std::string::npos) << text;

  // Every joint stands at its bind pose, as the inverse bind matrices say.
  const std::vector<Eigen::Matrix4d> products = JointsTimesInverseBinds(out);
  EXPECT_FALSE(products.empty());
  for (const Eigen::Matrix4d& m : products) {
    EXPECT_LT((m - Eigen::Matrix4d::Identity()).cwiseAbs().maxCoeff(), 1e-5) << m;
  }
  // It reads back unposed, the same rig at rest.
  bool posed = true;
  const RigFacts again = FactsOf(out, &posed);
  EXPECT_FALSE(posed);
  EXPECT_FALSE(Moves(again));
  ExpectSameRig(source, again);
}

// ----------------------------------------------------------------------
// Hostile rig files through the runner: each is refused with a message
// that names its true cause, or converts and splits with one; nothing is
// written when it is refused.

namespace fs = std::filesystem;

uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A small skinned rig as a .gltf whose one buffer is the file uri, with its
// bytes: the glb's JSON chunk with the buffer's uri set, and its BIN chunk.
std::pair<std::string, std::string> GltfWithBuffer(const std::string& uri) {
  GltfRig rig;
  rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 2, 0});
  rig.SkinEachJoint();
  const std::string glb = rig.Glb();
  const uint32_t jsonSize = Little32(glb, 12);
  nlohmann::json doc = nlohmann::json::parse(glb.substr(20, jsonSize));
  const size_t bin = 20 + jsonSize;
  doc["buffers"][0]["uri"] = uri;
  return {doc.dump(), glb.substr(bin + 8, Little32(glb, bin))};
}

// A folder of its own for each test, emptied first; the limits put back.
class HostileRig : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(kWork) / "hostile" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { Limits() = saved_; }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  struct Run {
    int code;
    std::string out, err;
  };
  static Run Split(const std::string& in, const std::string& out, const std::string& select,
                   const char* module = ORVANE_MODULE_PATH) {
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.module = module;
    if (!select.empty()) options.selection.nodes = {select};
    std::ostringstream report, errors;
    const int code = RunSplit(options, report, errors);
    return {code, report.str(), errors.str()};
  }

  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  static Run Convert(const std::string& in, const std::string& out) {
    ConvertOptions options;
    options.in = in;
    options.out = out;
    std::ostringstream report, errors;
    const int code = RunConvert(options, report, errors);
    return {code, report.str(), errors.str()};
  }

  fs::path folder_;
  RunnerLimits saved_ = Limits();
};

//   A
//   └─ B ── Skin (the mesh's node, skinned to A, B, C and D)
//      └─ C
//         └─ D
TEST_F(HostileRig, AGltfMeshUnderItsOwnJointIsMovedByItsJointsAlone) {
  GltfRig rig;
  rig.Add("D", rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 2, 0}),
          {0, 3, 0});
  rig.SkinEachJoint();
  rig.meshParent = 1;
  WriteFileAtomically(Path("under-joint.glb"), rig.Glb());
  // glTF skins the mesh by its joints alone, whatever node holds it: the
  // scene hangs it at the root, and the split changes nothing it shows.
  Run clean = Split(Path("under-joint.glb"), Path("clean.glb"), "B");
  EXPECT_EQ(clean.code, kExitOk) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("import check: Skin: largest move 0 "), std::string::npos) << clean.out;
  // A split that then turns the new B by half a degree fails, naming it.
  Run run = Split(Path("under-joint.glb"), Path("out.glb"), "B", ORVANE_TURN_MODULE_PATH);
  EXPECT_EQ(run.code, kExitFailed) << run.out << run.err;
  EXPECT_NE(run.out.find("FAIL: Skin: deformed points at rest: largest move"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("B (0 away, turned 0.5 degrees) stands elsewhere"), std::string::npos)
      << run.out;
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

TEST_F(HostileRig, FilesOutsideItsFolderOrNotRegularAreRefusedNamingTheReference) {
  // The bytes a hostile rig would smuggle out as vertex data: a valid buffer.
  const std::string secret = GltfWithBuffer("x").second;
  Write("secret/notes.txt", secret);
  Write("rig/sub/ok.bin", secret);
  fs::create_symlink(fs::path("..") / "secret" / "notes.txt", Path("rig/link.bin"));
  ASSERT_EQ(mkfifo(Path("rig/pipe.bin").c_str(), 0600), 0);
  fs::create_directory(Path("rig/folder.bin"));
  Write("rig/big.bin", secret + std::string(2 << 20, '\0'));
  const std::string folder = fs::weakly_canonical(Path("rig")).string();
  const std::string outside =
      " outside the rig's folder (only files in " + folder + " and below are read)";
  struct Case {
    const char* rule;
    std::string uri;
    std::string message;  // after "orvane: RIG"
  };
  const std::vector<Case> cases = {
      {"a climb out of the folder", "../secret/notes.txt",
       " refers to \"../secret/notes.txt\"," + outside},
      {"a link that leaves the folder", "link.bin", " refers to \"link.bin\"," + outside},
      {"a FIFO, which would block the import", "pipe.bin",
       " refers to \"pipe.bin\", which is not a regular file (a FIFO, a device...)"},
      {"a directory", "folder.bin", " refers to \"folder.bin\", which is a directory, not a file"},
      {"a file past the size limit", "big.bin",
       " refers to \"big.bin\", which is 3 MB, past the limit of 1 MB for a file (--file-size or "
       "ORVANE_FILE_SIZE raises it)"},
  };
  Limits().fileMegabytes = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string rig = Path("rig/rig.gltf");
    Write("rig/rig.gltf", GltfWithBuffer(c.uri).first);
    Run run = Convert(rig, Path("out.json"));
    EXPECT_EQ(run.code, kExitInput);
    EXPECT_EQ(run.err, "orvane: " + rig + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("out.json")));
  }
  // A buffer missing in the folder is named too.
  Write("rig/rig.gltf", GltfWithBuffer("missing.bin").first);
  Run run = Convert(Path("rig/rig.gltf"), Path("out.json"));
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_NE(run.err.find("refers to \"missing.bin\", which does not exist"), std::string::npos)
      << run.err;
  // A buffer in a folder below the rig's is read.
  Write("rig/rig.gltf", GltfWithBuffer("sub/ok.bin").first);
  run = Convert(Path("rig/rig.gltf"), Path("out.json"));
  EXPECT_EQ(run.code, kExitOk) << run.err;
}

// A star of 15,000 joints, each with points of its own: a glTF of a few MB
// whose dense envelope weights would take 5 GB a copy.
TEST_F(HostileRig, AnEnvelopePastTheMemoryBudgetIsRefusedWithItsFigures) {
  GltfRig rig;
  const int root = rig.Add("Root", -1, {0, 0, 0});
  for (int j = 0; j < 15000; ++j) {
    rig.Add("J" + std::to_string(j), root, {std::cos(j * 0.01), std::sin(j * 0.01), j * 1e-3});
  }
  rig.SkinEachJoint();
  WriteFileAtomically(Path("star.glb"), rig.Glb());
  Run run = Convert(Path("star.glb"), Path("out.json"));
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_EQ(run.err,
            "orvane: " + Path("star.glb") +
                ": mesh \"Skin\": the envelope weights would take 5150.5 MB (45003 points x "
                "15001 deformers x 8 bytes), and the scene's 30903.2 MB in the 6 copies a "
                "run holds, past the budget of 4096 MB (--envelope-memory or "
                "ORVANE_ENVELOPE_MEMORY raises it)\n");
  EXPECT_FALSE(fs::exists(Path("out.json")));
}

// N0
// └─ N1
//    └─ ... 12,000 nulls in a line
//       └─ A ── B ── C (the skinned skeleton)
TEST_F(HostileRig, AHierarchyDeeperThanAnyStackIsReadAndWritten) {
  GltfRig rig;
  int parent = -1;
  for (int i = 0; i < 12000; ++i) parent = rig.Add("N" + std::to_string(i), parent, {0, 0.001, 0});
  const int a = rig.Add("A", parent, {0, 0, 0}), b = rig.Add("B", a, {0, 1, 0});
  rig.joints = {a, b, rig.Add("C", b, {0, 2, 0})};
  rig.SkinEachJoint();
  WriteFileAtomically(Path("deep.glb"), rig.Glb());
  Run run = Convert(Path("deep.glb"), Path("deep.json"));
  ASSERT_EQ(run.code, kExitOk) << run.err;
  run = Convert(Path("deep.json"), Path("deep-again.glb"));
  EXPECT_EQ(run.code, kExitOk) << run.err;
}

}  // namespace
}  // namespace orvane::runner
