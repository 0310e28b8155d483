// Rebinding recorded envelopes onto the elements that replace a split chain:
// EnvelopeSnapshot::Rebind and SplitJob::RebindEnvelopesOfChain.
//
// The new elements are built by the chain builders beside the old chain, so
// that each stands where the old one it replaces stands (the old chain is
// not deleted here):
//
//   Scene_Root
//   |- R --- B1 --- B2 --- B3 (E)                  old, split after B<split>
//   |- R' --- B1' --- U'                           upperNew, new upper effector
//   |              '- L' --- B2' --- B3' --- E'    new lower root, lowerNew
//   '- Skin   enveloped to R, B1, B2, B3, E with distinct weights
#include <algorithm>
#include <cctype>
#include <functional>

#include "Fixtures.h"
#include "envelope/EnvelopeSnapshot.h"
#include "job/SplitJob.h"

namespace orvane_test {
namespace {

using XSI::CRefArray;

class RebindTest : public HostTest {};

// The old chain of root split after bone `split`, and the new chains the
// builders make for it, listed as the split lists them.
struct Rebuilt {
  std::vector<CRef> oldElements;  // upperOld, then lowerOld
  std::vector<CRef> newElements;  // upperNew, then lowerNew
  std::vector<CRef> extras;       // new upper effector, new lower root

  // The element that replaces x; x itself when it is no old element.
  CRef CounterpartOf(const CRef& x) const {
    for (size_t j = 0; j < oldElements.size(); ++j) {
      if (oldElements[j] == x) return newElements[j];
    }
    return x;
  }
  bool RebindOnto(orvane::EnvelopeSnapshot& snapshot) const {
    XSI::CString failure;
    return snapshot.Rebind(ToArray(newElements), ToArray(oldElements), ToArray(extras), failure);
  }
};

Rebuilt Rebuild(const CRef& root, int split) {
  CRefArray upperOld, lowerOld;
  upperOld.Add(root);
  std::vector<CRef> bones = host::Bones(root);
  for (size_t i = 0; i < bones.size(); ++i) {
    (static_cast<int>(i) < split ? upperOld : lowerOld).Add(bones[i]);
  }
  lowerOld.Add(host::Effector(root));
  orvane::SplitJob job;
  XSI::X3DObject upperRoot;
  CRefArray upperNew, lowerNew;
  CRef upperEffector, lowerRoot;
  job.BuildUpperChain(upperRoot, upperNew, upperOld, upperEffector);
  job.BuildLowerChain(lowerNew, lowerOld, upperRoot, lowerRoot);
  Rebuilt r;
  r.oldElements = ToVector(upperOld);
  for (const CRef& e : ToVector(lowerOld)) r.oldElements.push_back(e);
  r.newElements = ToVector(upperNew);
  for (const CRef& e : ToVector(lowerNew)) r.newElements.push_back(e);
  r.extras = {upperEffector, lowerRoot};
  for (const CRef& e : r.newElements) EXPECT_TRUE(host::Exists(e));
  for (const CRef& e : r.extras) EXPECT_TRUE(host::Exists(e));
  return r;
}

// The weight column of deformer in the mesh's first envelope.
std::vector<double> Column(const CRef& mesh, const CRef& deformer) {
  const CRef envelope = host::Envelopes(mesh).at(0);
  const std::vector<CRef> deformers = host::Deformers(envelope);
  const std::vector<double> weights = host::Weights(envelope);
  std::vector<double> column;
  for (size_t d = 0; d < deformers.size(); ++d) {
    if (!(deformers[d] == deformer)) continue;
    for (size_t e = d; e < weights.size(); e += deformers.size()) column.push_back(weights[e]);
    return column;
  }
  ADD_FAILURE() << host::FullName(deformer) << " does not deform " << host::FullName(mesh);
  return column;
}

std::vector<double> RecordedColumn(const std::vector<double>& weights, size_t deformers,
                                   size_t column) {
  std::vector<double> out;
  for (size_t e = column; e < weights.size(); e += deformers) out.push_back(weights[e]);
  return out;
}

// The mesh's only envelope gives the counterpart of each recorded deformer
// that deformer's recorded weights, bit for bit, and each of zeroed 0.0 at
// every point; it has no other deformer.
void ExpectCarriedOver(const CRef& mesh, const std::vector<CRef>& recorded,
                       const std::vector<double>& weights,
                       const std::function<CRef(const CRef&)>& counterpartOf,
                       const std::vector<CRef>& zeroed) {
  ASSERT_EQ(1u, host::Envelopes(mesh).size());
  const std::vector<double> zeros(host::Points(mesh).size(), 0.0);
  for (size_t k = 0; k < recorded.size(); ++k) {
    SCOPED_TRACE("recorded deformer " + host::FullName(recorded[k]));
    EXPECT_EQ(RecordedColumn(weights, recorded.size(), k),
              Column(mesh, counterpartOf(recorded[k])));
  }
  for (const CRef& z : zeroed) {
    SCOPED_TRACE("added deformer " + host::FullName(z));
    EXPECT_EQ(zeros, Column(mesh, z));
  }
  EXPECT_EQ(recorded.size() + zeroed.size(), host::Deformers(host::Envelopes(mesh)[0]).size());
}

// The snapshot describes what the scene holds: every envelope of the mesh.
void ExpectSnapshotOfScene(const orvane::EnvelopeSnapshot& snapshot) {
  const std::vector<CRef> envelopes = host::Envelopes(snapshot.mesh);
  ASSERT_EQ(envelopes.size(), snapshot.envelopes.size());
  for (size_t i = 0; i < envelopes.size(); ++i) {
    EXPECT_EQ(host::Deformers(envelopes[i]), ToVector(snapshot.envelopes[i].deformers));
    EXPECT_EQ(host::Weights(envelopes[i]), ToVector(snapshot.envelopes[i].weights));
  }
}

// ---------------------------------------------------------------- carrying weights over

struct CarryCase {
  const char* rule;
  int split;
  long nullAt;  // position of a null among the recorded deformers; -1: none
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.rule; }

class CarryTest : public RebindTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, EachRecordedColumnLandsOnTheElementThatReplacedItsDeformer) {
  const CarryCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  std::vector<CRef> deformers = host::Deformers(arm.envelope);
  if (c.nullAt >= 0) {
    CRef null = host::AddNull(host::SceneRoot(), "Prop", host::MakePose(Vector3d(3.0, 1.0, 0.0)));
    deformers.insert(deformers.begin() + c.nullAt, null);
    host::RunScript("RemoveFlexEnv \"Skin\"");
    host::ApplyEnvelope(arm.mesh, deformers,
                        DistinctWeights(host::Points(arm.mesh).size(), deformers.size()));
  }
  const std::vector<double> weights = host::Weights(host::Envelopes(arm.mesh)[0]);
  Rebuilt r = Rebuild(arm.root, c.split);

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  ASSERT_TRUE(r.RebindOnto(snapshot));
  ExpectCarriedOver(
      arm.mesh, deformers, weights, [&](const CRef& x) { return r.CounterpartOf(x); }, r.extras);

  // Each deformer keeps its position, the null included; the extras follow.
  std::vector<CRef> expected;
  for (const CRef& d : deformers) expected.push_back(r.CounterpartOf(d));
  expected.insert(expected.end(), r.extras.begin(), r.extras.end());
  EXPECT_EQ(expected, host::Deformers(host::Envelopes(arm.mesh)[0]));
  ExpectSnapshotOfScene(snapshot);
}

INSTANTIATE_TEST_SUITE_P(Splits, CarryTest,
                         ::testing::Values(
                             // One upper bone over two lower ones.
                             CarryCase{"split after B1", 1, -1},
                             // Two upper bones over one lower one.
                             CarryCase{"split after B2", 2, -1},
                             // A null between the root and the bones keeps its place and weights.
                             CarryCase{"null among the chain", 2, 1},
                             // A null recorded last keeps its place before the extras.
                             CarryCase{"null last", 1, 5}),
                         [](const ::testing::TestParamInfo<CarryCase>& info) {
                           return CaseName(info.param.rule);
                         });

// ---------------------------------------------------------------- what the host does

struct HostCase {
  const char* rule;
  bool reverse;
  bool unasked;
};
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.rule; }

class HostQuirkTest : public RebindTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostQuirkTest, RebindMatchesColumnsByObjectWhateverTheHostLists) {
  const HostCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  CRef stray = host::AddNull(host::SceneRoot(), "Stray", host::MakePose(Vector3d(1.0, 0.0, 0.0)));
  const std::vector<CRef> deformers = host::Deformers(arm.envelope);
  const std::vector<double> weights = host::Weights(arm.envelope);
  Rebuilt r = Rebuild(arm.root, 2);

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  host::ReverseEnvelopeDeformers(c.reverse);
  if (c.unasked) host::AddUnaskedDeformer(stray);
  ASSERT_TRUE(r.RebindOnto(snapshot));
  host::ReverseEnvelopeDeformers(false);
  host::AddUnaskedDeformer(CRef());

  std::vector<CRef> zeroed = r.extras;
  if (c.unasked) zeroed.push_back(stray);
  ExpectCarriedOver(
      arm.mesh, deformers, weights, [&](const CRef& x) { return r.CounterpartOf(x); }, zeroed);
  ExpectSnapshotOfScene(snapshot);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostQuirkTest,
                         ::testing::Values(
                             // New deformers listed in reverse order: columns follow the objects.
                             HostCase{"reversed", true, false},
                             // A deformer the host adds of its own gets 0.
                             HostCase{"unasked", false, true},
                             // Both at once.
                             HostCase{"reversed and unasked", true, true}),
                         [](const ::testing::TestParamInfo<HostCase>& info) {
                           return CaseName(info.param.rule);
                         });

// ---------------------------------------------------------------- repeats

// An object at two positions of the target list is one deformer of the new
// envelope, with the weights of its first position only.
//
//   recorded  R   Prop   B1   B2   B3   E
//   target    R'  Prop   B1'  B2'  B3'  E'  U'  L'  + the repeat of the case
struct RepeatCase {
  const char* rule;
  // Edits the lists handed to Rebind; returns the repeated object.
  std::function<CRef(Rebuilt&, const CRef& prop)> repeat;
  size_t firstPosition;  // its first position among the recorded deformers
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.rule; }

class RepeatTest : public RebindTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, AnObjectListedTwiceTakesItsFirstPositionsWeightsOnly) {
  const RepeatCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  CRef prop = host::AddNull(host::SceneRoot(), "Prop", host::MakePose(Vector3d(3.0, 1.0, 0.0)));
  std::vector<CRef> deformers = host::Deformers(arm.envelope);
  deformers.insert(deformers.begin() + 1, prop);
  host::RunScript("RemoveFlexEnv \"Skin\"");
  host::ApplyEnvelope(arm.mesh, deformers,
                      DistinctWeights(host::Points(arm.mesh).size(), deformers.size()));
  const std::vector<double> weights = host::Weights(host::Envelopes(arm.mesh)[0]);
  Rebuilt r = Rebuild(arm.root, 2);
  const CRef repeated = c.repeat(r, prop);

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  ASSERT_TRUE(r.RebindOnto(snapshot));
  const std::vector<CRef> now = host::Deformers(host::Envelopes(arm.mesh)[0]);
  EXPECT_EQ(1, std::count(now.begin(), now.end(), repeated));
  EXPECT_EQ(RecordedColumn(weights, deformers.size(), c.firstPosition), Column(arm.mesh, repeated));
  ExpectSnapshotOfScene(snapshot);
}

INSTANTIATE_TEST_SUITE_P(
    Repeats, RepeatTest,
    ::testing::Values(
        // An extra deformer already recorded keeps its recorded weights, not 0.
        RepeatCase{"extra already recorded",
                   [](Rebuilt& r, const CRef& prop) {
                     r.extras.push_back(prop);
                     return prop;
                   },
                   1},
        // Two old elements given one counterpart: it takes the first one's
        // (B2's) weights.
        RepeatCase{"one counterpart for two",
                   [](Rebuilt& r, const CRef&) {
                     r.newElements[3] = r.newElements[2];  // B3 -> B2'
                     return r.newElements[2];
                   },
                   3}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return CaseName(info.param.rule); });

// ---------------------------------------------------------------- sizes

// A mesh without points has an envelope of no elements; it is rebound all
// the same.
TEST_F(RebindTest, AMeshWithoutPointsIsReboundToo) {
  SkinnedArm arm = MakeSkinnedArm();
  CRef empty = host::AddPolygonMesh(host::SceneRoot(), "Empty", {}, {});
  const std::vector<CRef> deformers = host::Deformers(arm.envelope);
  host::ApplyEnvelope(empty, deformers);
  Rebuilt r = Rebuild(arm.root, 1);

  orvane::EnvelopeSnapshot snapshot(empty);
  ASSERT_TRUE(r.RebindOnto(snapshot));
  ASSERT_EQ(1u, host::Envelopes(empty).size());
  std::vector<CRef> expected = r.newElements;
  expected.insert(expected.end(), r.extras.begin(), r.extras.end());
  EXPECT_EQ(expected, host::Deformers(host::Envelopes(empty)[0]));
  EXPECT_TRUE(host::Weights(host::Envelopes(empty)[0]).empty());
  ExpectSnapshotOfScene(snapshot);
}

// Recorded weights shorter than the new envelope needs are never read past
// their end (they are handed over in an array of exactly their size); the
// elements with all their values recorded are carried over, and an element
// with no recorded value keeps the host's weights in every column.
struct ShortCase {
  const char* rule;
  size_t wholeElements;  // elements with all their values recorded
  size_t extraValues;    // values of the next element
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.rule; }

class ShortWeightsTest : public RebindTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortWeightsTest, ElementsWithoutRecordedValuesKeepTheHostsWeights) {
  const ShortCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  const std::vector<CRef> deformers = host::Deformers(arm.envelope);
  const std::vector<double> full = host::Weights(arm.envelope);
  Rebuilt r = Rebuild(arm.root, 2);

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  const size_t kept = c.wholeElements * deformers.size() + c.extraValues;
  snapshot.envelopes.at(0).weights = XSI::CDoubleArray(full.data(), static_cast<long>(kept));
  ASSERT_TRUE(r.RebindOnto(snapshot));

  // The host's own weights for the new deformers, as a twin mesh gets them.
  const CRef envelope = host::Envelopes(arm.mesh).at(0);
  const std::vector<CRef> now = host::Deformers(envelope);
  const std::vector<double> weights = host::Weights(envelope);
  CRef twin = MakeTube(host::SceneRoot(), "Twin", 0.0, 6.0, 7);
  const std::vector<double> hosts = host::Weights(host::ApplyEnvelope(twin, now));
  ASSERT_EQ(hosts.size(), weights.size());

  const size_t points = host::Points(arm.mesh).size();
  for (size_t e = 0; e < points; ++e) {
    SCOPED_TRACE("element " + std::to_string(e));
    for (size_t n = 0; n < now.size(); ++n) {
      const double actual = weights[e * now.size() + n];
      if (e < c.wholeElements) {
        auto k = std::find_if(deformers.begin(), deformers.end(),
                              [&](const CRef& d) { return r.CounterpartOf(d) == now[n]; });
        const double recorded =
            k == deformers.end()
                ? 0.0
                : full[e * deformers.size() + static_cast<size_t>(k - deformers.begin())];
        EXPECT_EQ(recorded, actual) << host::FullName(now[n]);
      } else {
        // The partly recorded element too: a recorded value is never mixed
        // with the host's within one element.
        EXPECT_EQ(hosts[e * now.size() + n], actual) << host::FullName(now[n]);
      }
    }
  }
  ExpectSnapshotOfScene(snapshot);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortWeightsTest,
                         ::testing::Values(
                             // Nothing recorded: the host's weights everywhere.
                             ShortCase{"none", 0, 0},
                             // The first ten elements recorded.
                             ShortCase{"ten elements", 10, 0},
                             // Ten elements and part of the eleventh.
                             ShortCase{"ten and a part", 10, 3},
                             // All but the last element.
                             ShortCase{"all but the last", 41, 0}),
                         [](const ::testing::TestParamInfo<ShortCase>& info) {
                           return CaseName(info.param.rule);
                         });

// ---------------------------------------------------------------- deformation

// After a rebind onto new elements standing where the old ones stand, the
// mesh deforms as before: at rest, and when the new elements take the pose
// the old ones had in a test pose.
struct DeformCase {
  const char* rule;
  int split;
  double degrees;
};
void PrintTo(const DeformCase& c, std::ostream* os) { *os << c.rule; }

class DeformationTest : public RebindTest, public ::testing::WithParamInterface<DeformCase> {};

TEST_P(DeformationTest, TheMeshDeformsAsBeforeAtRestAndPosed) {
  const DeformCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  Rebuilt r = Rebuild(arm.root, c.split);
  const std::vector<Vector3d> rest = host::DeformedPoints(arm.mesh);

  std::vector<Pose> restPoses, bentPoses;
  for (const CRef& e : r.oldElements) restPoses.push_back(host::Global(e));
  Bend(r.oldElements, c.degrees);
  for (const CRef& e : r.oldElements) bentPoses.push_back(host::Global(e));
  const std::vector<Vector3d> bent = host::DeformedPoints(arm.mesh);
  ASSERT_FALSE(PointsNear(rest, bent, 1e-3));
  for (size_t i = 0; i < r.oldElements.size(); ++i) host::PutGlobal(r.oldElements[i], restPoses[i]);
  ASSERT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));

  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  ASSERT_TRUE(r.RebindOnto(snapshot));
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));
  for (size_t i = 0; i < r.newElements.size(); ++i) host::PutGlobal(r.newElements[i], bentPoses[i]);
  EXPECT_TRUE(PointsNear(bent, host::DeformedPoints(arm.mesh), 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Poses, DeformationTest,
                         ::testing::Values(
                             // Split after B1, every element bent.
                             DeformCase{"split after B1", 1, 20.0},
                             // Split after B2, bent the other way.
                             DeformCase{"split after B2", 2, -35.0}),
                         [](const ::testing::TestParamInfo<DeformCase>& info) {
                           return CaseName(info.param.rule);
                         });

// ---------------------------------------------------------------- a second rebind

// The snapshot after a rebind describes the new envelope, so a second split
// in the same run (here of the new lower chain, after B2') starts from the
// first one's result: the recorded weights reach the elements that replaced
// the replacements, and every element added on the way has 0.
TEST_F(RebindTest, ASecondRebindStartsFromTheFirstOnesResult) {
  SkinnedArm arm = MakeSkinnedArm();
  const std::vector<CRef> deformers = host::Deformers(arm.envelope);
  const std::vector<double> weights = host::Weights(arm.envelope);
  const std::vector<Vector3d> rest = host::DeformedPoints(arm.mesh);
  orvane::EnvelopeSnapshot snapshot(arm.mesh);

  Rebuilt first = Rebuild(arm.root, 1);
  ASSERT_TRUE(first.RebindOnto(snapshot));
  ExpectSnapshotOfScene(snapshot);

  Rebuilt second = Rebuild(first.extras[1], 1);  // the new lower root's chain
  ASSERT_TRUE(second.RebindOnto(snapshot));
  std::vector<CRef> zeroed{first.extras[0], second.CounterpartOf(first.extras[1])};
  zeroed.insert(zeroed.end(), second.extras.begin(), second.extras.end());
  ExpectCarriedOver(
      arm.mesh, deformers, weights,
      [&](const CRef& x) { return second.CounterpartOf(first.CounterpartOf(x)); }, zeroed);
  ExpectSnapshotOfScene(snapshot);
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));
}

// ---------------------------------------------------------------- several meshes

//   Scene_Root
//   |- Rig (null)
//   |  '- Sleeve "L"    enveloped to R, B2, E; made after Skin
//   |- R --- B1 --- B2 --- B3 (E)
//   |- Skin             enveloped to the arm
//   |- root --- bone (eff)         another chain
//   '- Untouched        enveloped to the other chain and Rig
struct Meshes {
  SkinnedArm arm;
  CRef sleeve;
  CRef untouched;
  CRef otherChain;
};

Meshes MakeMeshes() {
  Meshes m;
  CRef rig = host::AddNull(host::SceneRoot(), "Rig");
  m.arm = MakeSkinnedArm();
  m.otherChain = MakeChain(host::SceneRoot(), 1, Vector3d(0.0, 4.0, 0.0));
  m.sleeve = MakeTube(rig, "Sleeve \"L\"", 1.0, 5.0, 5);
  const std::vector<CRef> sleeveDeformers{m.arm.root, m.arm.bones[1], m.arm.effector};
  host::ApplyEnvelope(m.sleeve, sleeveDeformers,
                      DistinctWeights(host::Points(m.sleeve).size(), sleeveDeformers.size()));
  m.untouched = MakeTube(host::SceneRoot(), "Untouched", 0.0, 2.0, 3);
  const std::vector<CRef> otherDeformers{m.otherChain, host::Bones(m.otherChain)[0], rig};
  host::ApplyEnvelope(m.untouched, otherDeformers,
                      DistinctWeights(host::Points(m.untouched).size(), otherDeformers.size()));
  return m;
}

// Both meshes on the chain are rebound, in snapshot order (the scene search
// puts Sleeve "L" first, though it was made last).
TEST_F(RebindTest, RebindEnvelopesOfChainRebindsItsMeshesInSnapshotOrder) {
  Meshes m = MakeMeshes();
  struct Recorded {
    CRef mesh;
    std::vector<CRef> deformers;
    std::vector<double> weights;
  };
  std::vector<Recorded> recorded;
  for (const CRef& mesh : {m.sleeve, m.arm.mesh}) {
    CRef envelope = host::Envelopes(mesh)[0];
    recorded.push_back({mesh, host::Deformers(envelope), host::Weights(envelope)});
  }
  Rebuilt r = Rebuild(m.arm.root, 2);
  orvane::SplitJob job;
  job.SnapshotEnvelopes();
  ASSERT_EQ(3u, job.snapshots.size());
  ASSERT_TRUE(job.snapshots[0]->mesh == m.sleeve);
  ASSERT_TRUE(job.snapshots[1]->mesh == m.arm.mesh);
  host::ClearJournal();

  ASSERT_TRUE(job.RebindEnvelopesOfChain(XSI::ChainRoot(m.arm.root), ToArray(r.newElements),
                                         ToArray(r.oldElements), ToArray(r.extras)));
  const long sleeveAt = JournalIndex("ApplyEnvelope " + host::FullName(m.sleeve) + " [");
  const long skinAt = JournalIndex("ApplyEnvelope " + host::FullName(m.arm.mesh) + " [");
  ASSERT_GE(sleeveAt, 0);
  EXPECT_GT(skinAt, sleeveAt);
  for (const Recorded& rec : recorded) {
    SCOPED_TRACE(host::FullName(rec.mesh));
    ExpectCarriedOver(
        rec.mesh, rec.deformers, rec.weights, [&](const CRef& x) { return r.CounterpartOf(x); },
        r.extras);
  }
}

// A mesh not bound to the chain keeps its envelope; no script command runs
// for it.
TEST_F(RebindTest, RebindEnvelopesOfChainLeavesAnUnboundMeshAlone) {
  Meshes m = MakeMeshes();
  const CRef envelope = host::Envelopes(m.untouched)[0];
  const std::vector<CRef> deformers = host::Deformers(envelope);
  const std::vector<double> weights = host::Weights(envelope);
  Rebuilt r = Rebuild(m.arm.root, 1);
  orvane::SplitJob job;
  job.SnapshotEnvelopes();
  host::ClearJournal();

  ASSERT_TRUE(job.RebindEnvelopesOfChain(XSI::ChainRoot(m.arm.root), ToArray(r.newElements),
                                         ToArray(r.oldElements), ToArray(r.extras)));
  ASSERT_EQ(1u, host::Envelopes(m.untouched).size());
  EXPECT_TRUE(host::Envelopes(m.untouched)[0] == envelope);
  EXPECT_EQ(deformers, host::Deformers(envelope));
  EXPECT_EQ(weights, host::Weights(envelope));
  for (const std::string& line : host::Journal()) {
    EXPECT_EQ(std::string::npos, line.find("Untouched")) << line;
  }
  EXPECT_EQ(2u, JournalLines("Script RemoveFlexEnv").size());
}

// ---------------------------------------------------------------- a failing host

// When the host will not make the new envelope, Rebind returns false, the
// mesh has its recorded envelope (same deformers, same weights bit for bit),
// the snapshot is unchanged and the failure it reports names the mesh.
struct FaultCase {
  const char* rule;
  host::Operation operation;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.rule; }

class RebindFaultTest : public RebindTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RebindFaultTest, AFailedRebindPutsTheRecordedEnvelopeBack) {
  const FaultCase& c = GetParam();
  SkinnedArm arm = MakeSkinnedArm();
  host::Rename(arm.mesh, "Skin \"R\"");
  const std::vector<CRef> deformers = host::Deformers(arm.envelope);
  const std::vector<double> weights = host::Weights(arm.envelope);
  const std::vector<Vector3d> rest = host::DeformedPoints(arm.mesh);
  Rebuilt r = Rebuild(arm.root, 2);
  orvane::EnvelopeSnapshot snapshot(arm.mesh);
  host::ClearLog();

  host::FailCall(c.operation, 1);
  XSI::CString failure;
  EXPECT_FALSE(
      snapshot.Rebind(ToArray(r.newElements), ToArray(r.oldElements), ToArray(r.extras), failure));
  ASSERT_EQ(1u, host::Envelopes(arm.mesh).size());
  const CRef envelope = host::Envelopes(arm.mesh)[0];
  EXPECT_EQ(deformers, host::Deformers(envelope));
  EXPECT_EQ(weights, host::Weights(envelope));
  ASSERT_EQ(1u, snapshot.envelopes.size());
  EXPECT_EQ(deformers, ToVector(snapshot.envelopes[0].deformers));
  EXPECT_EQ(weights, ToVector(snapshot.envelopes[0].weights));
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));
  // The split that called it writes the one error line; the failure names
  // the mesh.
  for (const std::string& line : LogMessages()) EXPECT_NE(0u, line.rfind("Orvane:", 0)) << line;
  EXPECT_NE(host::ToUtf8(failure).find("\"Skin \"R\"\""), std::string::npos)
      << host::ToUtf8(failure);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RebindFaultTest,
    ::testing::Values(
        // The new envelope refused: the recorded one is applied again.
        FaultCase{"ApplyEnvelope", host::Operation::ApplyEnvelope},
        // The weights refused: the new envelope goes, the recorded one comes back.
        FaultCase{"PutArray", host::Operation::PutArray},
        // The old envelope would not go: it stays as it was.
        FaultCase{"RemoveFlexEnv", host::Operation::RemoveFlexEnv}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return CaseName(info.param.rule); });

// The host's new weights are read back only where they are kept: when the
// recorded weights cover every element, every value is written from them
// into a fresh array (no GetArray of the new envelope), and the weights
// written are those of the carry-over, bit for bit; when an element lacks
// recorded values, the host's weights are read back once.
TEST_F(RebindTest, TheHostsWeightsAreReadBackOnlyWhenSomeAreKept) {
  struct Case {
    const char* rule;
    bool everyElement;
    size_t readBacks;
  };
  const Case cases[] = {
      // Every element recorded: no read-back.
      {"every element", true, 0},
      // The last element unrecorded: one read-back.
      {"all but the last", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    SkinnedArm arm = MakeSkinnedArm();
    const std::vector<CRef> deformers = host::Deformers(arm.envelope);
    const std::vector<double> weights = host::Weights(arm.envelope);
    Rebuilt r = Rebuild(arm.root, 2);
    orvane::EnvelopeSnapshot snapshot(arm.mesh);
    if (!c.everyElement) {
      snapshot.envelopes.at(0).weights =
          XSI::CDoubleArray(weights.data(), static_cast<long>(weights.size() - deformers.size()));
    }
    host::ClearJournal();

    ASSERT_TRUE(r.RebindOnto(snapshot));

    EXPECT_EQ(JournalLines("GetArray " + host::FullName(arm.mesh)).size(), c.readBacks);
    if (c.everyElement) {
      ExpectCarriedOver(
          arm.mesh, deformers, weights, [&](const CRef& x) { return r.CounterpartOf(x); },
          r.extras);
    }
    ExpectSnapshotOfScene(snapshot);
  }
}

// ---------------------------------------------------------------- several envelopes

// A mesh with two envelopes, split through the loader at B2: every envelope
// survives in its order; in each that used the chain the new elements take
// the old ones' places, with their weights bit for bit, and the two extras
// are appended at 0; an envelope without the chain comes back as it was.
//
//   Scene_Root
//   |- R --- B1 --- B2 --- B3 (E)
//   |- Prop (null)
//   '- Skin   two envelopes, as the case says
struct TwoEnvelopeCase {
  const char* rule;
  std::vector<int> first;  // deformers: 0..4 for R, B1, B2, B3, E; 5 for Prop
  std::vector<int> second;
};
void PrintTo(const TwoEnvelopeCase& c, std::ostream* os) { *os << c.rule; }

class TwoEnvelopeTest : public ModuleTest, public ::testing::WithParamInterface<TwoEnvelopeCase> {};

TEST_P(TwoEnvelopeTest, EveryEnvelopeSurvivesTheSplitWithItsWeights) {
  const TwoEnvelopeCase& c = GetParam();
  host::ChainOptions options;
  options.names = {"R", "B1", "B2", "B3", "E"};
  CRef root =
      host::AddChain(host::SceneRoot(), {{0, 0, 0}, {2, 0, 0}, {4, 0.3, 0}, {6, 0.5, 0}}, options);
  std::vector<CRef> objects{root};
  for (const CRef& b : host::Bones(root)) objects.push_back(b);
  objects.push_back(host::Effector(root));
  objects.push_back(host::AddNull(host::SceneRoot(), "Prop", host::MakePose({3, 1, 0})));
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0.0, 6.0, 7);
  const size_t points = host::Points(mesh).size();
  for (const std::vector<int>* list : {&c.first, &c.second}) {
    std::vector<CRef> deformers;
    for (int i : *list) deformers.push_back(objects[static_cast<size_t>(i)]);
    host::ApplyEnvelope(mesh, deformers, DistinctWeights(points, deformers.size()));
  }
  struct Before {
    std::vector<std::string> names;
    std::vector<double> weights;
    std::vector<Pose> bind;
    bool usesChain;
  };
  std::vector<Before> before;
  for (const CRef& envelope : host::Envelopes(mesh)) {
    Before b;
    const std::vector<CRef> deformers = host::Deformers(envelope);
    for (size_t d = 0; d < deformers.size(); ++d) {
      b.names.push_back(host::Name(deformers[d]));
      b.bind.push_back(host::BindPose(envelope, d));
    }
    b.weights = host::Weights(envelope);
    b.usesChain = std::any_of(deformers.begin(), deformers.end(),
                              [](const CRef& d) { return host::IsChainElement(d); });
    before.push_back(b);
  }
  const std::vector<Vector3d> rest = host::DeformedPoints(mesh);
  host::Select(objects[2]);

  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  EXPECT_FALSE(host::Exists(root));
  const std::vector<CRef> envelopes = host::Envelopes(mesh);
  ASSERT_EQ(envelopes.size(), before.size());
  for (size_t i = 0; i < envelopes.size(); ++i) {
    SCOPED_TRACE("envelope " + std::to_string(i));
    const Before& b = before[i];
    const std::vector<CRef> now = host::Deformers(envelopes[i]);
    const size_t n = b.names.size();
    ASSERT_EQ(now.size(), n + (b.usesChain ? 2 : 0));
    const std::vector<double> weights = host::Weights(envelopes[i]);
    for (size_t k = 0; k < now.size(); ++k) {
      SCOPED_TRACE(host::FullName(now[k]));
      if (k < n) {
        EXPECT_EQ(host::Name(now[k]), b.names[k]);
        EXPECT_TRUE(PosesNear(b.bind[k], host::BindPose(envelopes[i], k)));
      } else {
        EXPECT_TRUE(host::IsChainElement(now[k]));
      }
      for (size_t e = 0; e < points; ++e) {
        const double expected = k < n ? b.weights[e * n + k] : 0.0;
        ASSERT_EQ(expected, weights[e * now.size() + k]) << "element " << e;
      }
    }
  }
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(mesh), 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Envelopes, TwoEnvelopeTest,
                         ::testing::Values(
                             // The chain in the first envelope only.
                             TwoEnvelopeCase{"chain in the first", {0, 1, 2, 3, 4}, {5}},
                             // The chain in the second envelope only: the mesh is rebound all
                             // the same.
                             TwoEnvelopeCase{"chain in the second", {5}, {4, 2, 5, 0}},
                             // The chain in both.
                             TwoEnvelopeCase{"chain in both", {0, 1, 2, 3, 4}, {2, 5, 1}}),
                         [](const ::testing::TestParamInfo<TwoEnvelopeCase>& info) {
                           return CaseName(info.param.rule);
                         });

}  // namespace
}  // namespace orvane_test
