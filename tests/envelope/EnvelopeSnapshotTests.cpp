// Envelope snapshots: what EnvelopeSnapshot records of a mesh, which meshes
// SplitJob::SnapshotEnvelopes records and in what order, and the look-ups
// HasDeformer and IsBoundToChain.
#include "Fixtures.h"
#include "envelope/EnvelopeSnapshot.h"
#include "job/SplitJob.h"

namespace orvane_test {
namespace {

using XSI::CRefArray;

class SnapshotTest : public HostTest {};

CRef Enveloped(const std::string& name, const CRef& parent, const std::vector<CRef>& deformers) {
  CRef mesh = MakeTube(parent, name, 0.0, 6.0, 4);
  host::ApplyEnvelope(mesh, deformers,
                      DistinctWeights(host::Points(mesh).size(), deformers.size()));
  return mesh;
}

// The deformers in envelope order, a null among chain elements, and the
// weights element-major, exactly as the envelope holds them.
TEST_F(SnapshotTest, ItRecordsEveryDeformerInEnvelopeOrderAndTheWeightsElementMajor) {
  SkinnedArm arm = MakeSkinnedArm();
  CRef null = host::AddNull(host::SceneRoot(), "Prop", host::MakePose(Vector3d(3.0, 1.0, 0.0)));
  std::vector<CRef> deformers{arm.bones[2], null, arm.effector, arm.root, arm.bones[0]};
  CRef mesh = Enveloped("Sleeve", host::SceneRoot(), deformers);
  const std::vector<double> weights = host::Weights(host::Envelopes(mesh)[0]);

  orvane::EnvelopeSnapshot snapshot(mesh);
  EXPECT_TRUE(snapshot.mesh == mesh);
  ASSERT_EQ(1u, snapshot.envelopes.size());
  EXPECT_EQ(deformers, ToVector(snapshot.envelopes[0].deformers));
  EXPECT_EQ(weights, ToVector(snapshot.envelopes[0].weights));
}

// Every envelope is recorded, in the order the host lists them, each with
// its own deformers and weights.
TEST_F(SnapshotTest, ItRecordsEveryEnvelopeInOrder) {
  SkinnedArm arm = MakeSkinnedArm();
  CRef second = host::ApplyEnvelope(arm.mesh, {arm.bones[1], arm.root});
  ASSERT_EQ(2u, host::Envelopes(arm.mesh).size());

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  ASSERT_EQ(2u, snapshot.envelopes.size());
  EXPECT_EQ(host::Deformers(arm.envelope), ToVector(snapshot.envelopes[0].deformers));
  EXPECT_EQ(host::Weights(arm.envelope), ToVector(snapshot.envelopes[0].weights));
  EXPECT_EQ(host::Deformers(second), ToVector(snapshot.envelopes[1].deformers));
  EXPECT_EQ(host::Weights(second), ToVector(snapshot.envelopes[1].weights));
}

// A mesh bound to a chain only through its second envelope is bound to it.
TEST_F(SnapshotTest, ALaterEnvelopeBindsTheMeshToItsChain) {
  SkinnedArm arm = MakeSkinnedArm();
  CRef other = MakeChain(host::SceneRoot(), 2, Vector3d(0, 5, 0));
  CRef null = host::AddNull(host::SceneRoot(), "Prop");
  CRef mesh = Enveloped("Sleeve", host::SceneRoot(), {null});
  host::ApplyEnvelope(mesh, {arm.bones[1]});

  orvane::EnvelopeSnapshot snapshot(mesh);
  EXPECT_TRUE(snapshot.IsBoundToChain(XSI::ChainRoot(arm.root)));
  EXPECT_FALSE(snapshot.IsBoundToChain(XSI::ChainRoot(other)));
}

// A mesh without envelope gives an empty list.
TEST_F(SnapshotTest, AMeshWithoutEnvelopeGivesAnEmptyList) {
  CRef mesh = MakeTube(host::SceneRoot(), "Bare", 0.0, 1.0, 3);
  orvane::EnvelopeSnapshot snapshot(mesh);
  EXPECT_TRUE(snapshot.envelopes.empty());
}

// SnapshotEnvelopes records the enveloped polygon meshes in the order of the
// scene search (depth first, parents before children, children in order),
// whatever the order of creation, inside models too; meshes without
// envelope are passed over.
//
//   Scene_Root
//   |- Rig (null)
//   |  '- Body      enveloped, made last
//   |- Bare         no envelope
//   |- R --- B1 --- B2 --- B3
//   |- Skin         enveloped (the arm's)
//   |  '- Ring      enveloped
//   '- Kit (model)
//      '- Glove     enveloped
TEST_F(SnapshotTest, SnapshotEnvelopesFollowsTheSceneSearchOrder) {
  CRef rig = host::AddNull(host::SceneRoot(), "Rig");
  MakeTube(host::SceneRoot(), "Bare", 0.0, 1.0, 3);
  SkinnedArm arm = MakeSkinnedArm();
  CRef kit = host::AddModel(host::SceneRoot(), "Kit");
  CRef glove = Enveloped("Glove", kit, {arm.effector});
  CRef ring = Enveloped("Ring", arm.mesh, {arm.bones[2], rig});
  CRef body = Enveloped("Body", rig, {arm.root, arm.bones[0]});

  orvane::SplitJob job;
  job.SnapshotEnvelopes();
  std::vector<CRef> recorded;
  for (const auto& snapshot : job.snapshots) {
    ASSERT_TRUE(snapshot);
    recorded.push_back(snapshot->mesh);
    EXPECT_EQ(host::Deformers(host::Envelopes(snapshot->mesh)[0]),
              ToVector(snapshot->envelopes.at(0).deformers));
  }
  EXPECT_EQ((std::vector<CRef>{body, arm.mesh, ring, glove}), recorded);
}

// IsBoundToChain: any element of the chain, the root and the effector
// included, binds the mesh; another chain's elements and other objects do
// not.
//
//   Scene_Root
//   |- R --- B1 --- B2 --- B3   (E)     the chain asked about
//   |- root --- bone --- bone   (eff)   another chain
//   '- Prop (null)
enum class Deformer { Root, Bone, Effector, OtherRoot, OtherBone, OtherEffector, Null };

struct BoundCase {
  const char* rule;
  std::vector<Deformer> deformers;
  bool bound;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.rule; }

class BoundTest : public SnapshotTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(BoundTest, IsBoundToChainSeesEveryElementOfTheChainAndNothingElse) {
  const BoundCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  CRef other = MakeChain(host::SceneRoot(), 2, Vector3d(0.0, 3.0, 0.0));
  CRef null = host::AddNull(host::SceneRoot(), "Prop");
  auto pick = [&](Deformer d) {
    switch (d) {
      case Deformer::Root:
        return arm.root;
      case Deformer::Bone:
        return arm.bones[1];
      case Deformer::Effector:
        return arm.effector;
      case Deformer::OtherRoot:
        return other;
      case Deformer::OtherBone:
        return host::Bones(other)[0];
      case Deformer::OtherEffector:
        return host::Effector(other);
      case Deformer::Null:
        break;
    }
    return null;
  };
  std::vector<CRef> deformers;
  for (Deformer d : c.deformers) deformers.push_back(pick(d));
  CRef mesh = Enveloped("Sleeve", host::SceneRoot(), deformers);

  orvane::EnvelopeSnapshot snapshot(mesh);
  EXPECT_EQ(c.bound, snapshot.IsBoundToChain(XSI::ChainRoot(arm.root)));
  for (const CRef& d : deformers) EXPECT_TRUE(snapshot.HasDeformer(d));
  EXPECT_FALSE(snapshot.HasDeformer(arm.mesh));
}

INSTANTIATE_TEST_SUITE_P(
    Deformers, BoundTest,
    ::testing::Values(
        // The root alone binds the mesh to its chain.
        BoundCase{"root", {Deformer::Root}, true},
        // A bone alone binds the mesh to its chain.
        BoundCase{"bone", {Deformer::Null, Deformer::Bone}, true},
        // The effector alone binds the mesh to its chain.
        BoundCase{"effector", {Deformer::Null, Deformer::OtherBone, Deformer::Effector}, true},
        // Every element of another chain leaves the mesh unbound.
        BoundCase{"other chain",
                  {Deformer::OtherRoot, Deformer::OtherBone, Deformer::OtherEffector},
                  false},
        // A null is no element of any chain.
        BoundCase{"null", {Deformer::Null}, false}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
      std::string name = info.param.rule;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace orvane_test
