// The importer's rules, one small rig each, built with tinygltf and read
// back through assimp; and the scenes they make in the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "control/Host.h"
#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/formats/assimp/RigImport.h"
#include "runner/record/HostSceneBuild.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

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
                .rfind(Printable(path) + ": cannot read the file: assimp's reader fails on it (it "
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

}  // namespace
}  // namespace orvane::runner
