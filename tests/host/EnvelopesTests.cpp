// Envelopes through the SDK face: application, first weights, bind poses,
// weight arrays, removal, lost deformers, skinning and faults.
#include "Fixtures.h"

namespace orvane_test {
namespace {

using XSI::CRefArray;

// Each test builds a small scene, applies envelopes to a mesh, changes something and reads the
// result back, often through both the XSI objects and the host:: functions so that the two must
// agree. Weights travel as one flat list in percent, a row for each point and a column for each
// deformer, so a literal such as {100, 0, 50, 50} can be read only against the order of the
// deformer list. The helpers turn SDK arrays into std::vector and back, which lets whole lists be
// compared at once, order included. Expected poses and weights are copied before the scene is
// changed, because later reads give the new state.
class EnvelopeTest : public HostTest {};

// Filters nothing itself, so a test can list an object twice or pass an empty reference and leave
// the sorting out to ApplyEnvelope.
CRefArray Array(std::initializer_list<CRef> refs) {
  CRefArray out;
  for (const CRef& r : refs) out.Add(r);
  return out;
}

// Keeps the array's order, which the tests compare along with the contents.
std::vector<CRef> Refs(const CRefArray& array) {
  std::vector<CRef> out;
  for (long i = 0; i < array.GetCount(); ++i) out.push_back(array[i]);
  return out;
}

// Copies the numbers out, so the result stays usable after the temporary array that callers
// usually pass has gone. A count of 0 gives an empty vector.
std::vector<double> Values(const XSI::CDoubleArray& array) {
  return std::vector<double>(array.GetArray(), array.GetArray() + array.GetCount());
}

// The size is cast because SDK counts are long. An empty vector passes a count of 0, which is how
// the "none" case of the PutArray test is made.
XSI::CDoubleArray DoubleArray(const std::vector<double>& values) {
  return XSI::CDoubleArray(values.data(), static_cast<long>(values.size()));
}

// A mesh of loose points, no polygons.
CRef PointMesh(const std::string& name, const std::vector<Vector3d>& points,
               const Pose& global = Pose::Identity()) {
  // The points are in the mesh's own space: with a global pose moved by -1 in x, the point {0, 0,
  // 0} lies at x = -1. The empty braces are the polygon list.
  return host::AddPolygonMesh(host::SceneRoot(), name, points, {}, global);
}

// Returns the status and fills `envelope` by reference, so a test can check both, notably that a
// refused call leaves the envelope invalid.
XSI::CStatus Apply(const CRef& mesh, const CRefArray& deformers, XSI::Envelope& envelope) {
  return XSI::SceneItem(mesh).ApplyEnvelope(deformers, XSI::siNode, XSI::siNode, envelope);
}

CRef CRefOf(const XSI::Envelope& envelope) { return envelope.GetRef(); }

// The bare name deletes the object alone; a "B:" prefix would take its branch. Naming one element
// of a chain still takes the whole chain.
bool Delete(const std::string& name) {
  return host::RunScript("DeleteObj \"" + name + "\"").GetCode().Succeeded();
}

// The weights without column `drop`, element-major.
std::vector<double> WithoutColumn(const std::vector<double>& weights, size_t columns, size_t drop) {
  std::vector<double> out;
  for (size_t i = 0; i < weights.size(); ++i) {
    // In an element-major list the index modulo the column count is the column. With 3 columns and
    // drop 1, indexes 1, 4, 7 and so on are left out. The other values are copied as they are,
    // with no scaling back to 100. `columns` must not be 0.
    if (i % columns != drop) out.push_back(weights[i]);
  }
  return out;
}

TEST_F(EnvelopeTest, ApplyEnvelopeKeepsTheValidDeformersOnceInTheGivenOrder) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef c = host::AddNull(host::SceneRoot(), "C");
  CRef gone = host::AddNull(host::SceneRoot(), "Gone");
  // Deleted before the call, so `gone` is a reference to an object that once existed, a different
  // case from the empty CRef() in the same list.
  ASSERT_TRUE(Delete("Gone"));
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);

  XSI::Envelope envelope;
  // Traced through: B is kept, Gone is skipped, A is kept, the empty reference is skipped, the
  // second B is a repeat, C is kept, and the last A is a repeat. That leaves B, A, C, in order of
  // first appearance.
  ASSERT_TRUE(Apply(mesh, Array({b, gone, a, CRef(), b, c, a}), envelope).Succeeded());

  ASSERT_TRUE(envelope.IsValid());
  EXPECT_EQ(Refs(envelope.GetDeformers()), (std::vector<CRef>{b, a, c}));
  EXPECT_EQ(Refs(XSI::SceneItem(mesh).GetEnvelopes()), (std::vector<CRef>{CRefOf(envelope)}));
  EXPECT_EQ(envelope.GetParent(), mesh);
  EXPECT_EQ(envelope.GetElements().GetCount(), 18);
  EXPECT_EQ(envelope.GetElements(0.0).GetCount(), 18);
  // The count is of points, not of single weights: 18 points with a value size of 3 make 54
  // numbers.
  EXPECT_EQ(envelope.GetWeights().GetCount(), 18);
  EXPECT_EQ(envelope.GetWeights().GetValueSize(), 3);
  // The journal names the filtered list, and its single line shows that the mesh was enveloped
  // once.
  EXPECT_EQ(JournalLines("ApplyEnvelope"),
            (std::vector<std::string>{"ApplyEnvelope Skin [B, A, C]"}));
}

TEST_F(EnvelopeTest, FirstWeightsGiveEachPointAllToItsNearestDeformerTiesToTheFirst) {
  //   global x:  -1    0    1    2    3       points of the mesh (moved by -1)
  //              .    A    .    B    .       deformers, listed B then A
  // The point at 1 is as near to A as to B: it goes to B, listed first.
  CRef mesh = PointMesh("Skin", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
                        host::MakePose({-1, 0, 0}));
  // A is turned by 70 degrees to show that only its position matters to the distance.
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}, {0, 0, 70}));
  CRef holder =
      host::AddNull(host::SceneRoot(), "Holder", host::MakePose({5, 5, 0}, {0, 0, 90}, {2, 2, 2}));
  // The pose given here is global although B has a parent. Holder's offset, turn and scale are
  // there so that measuring from B's local position would give other weights.
  CRef b = host::AddNull(holder, "B", host::MakePose({2, 0, 0}));  // global position counts

  XSI::Envelope envelope;
  ASSERT_TRUE(Apply(mesh, Array({b, a}), envelope).Succeeded());

  // Rows are [B, A] for the points at -1, 0, 1, 2 and 3. The first two go to A; the point at 1 is
  // a tie and goes to B with the last two.
  EXPECT_EQ(Values(envelope.GetWeights().GetArray()),
            (std::vector<double>{0, 100, 0, 100, 100, 0, 100, 0, 100, 0}));
  EXPECT_EQ(Values(envelope.GetWeights(0.0).GetArray()), Values(envelope.GetWeights().GetArray()));
}

// The host computes the first weights when they are first read; whatever
// happens in between, a read gives the weights of the application.
TEST_F(EnvelopeTest, FirstWeightsAreThoseOfTheApplicationWhenFirstReadLater) {
  // Deformer A at 0, B at 2; points at 0..4: B, listed first, takes the
  // points from 1 on (1 is a tie).
  const std::vector<double> first = {0, 100, 100, 0, 100, 0, 100, 0, 100, 0};  // [B, A]
  const std::vector<double> put = {10, 90, 20, 80, 30, 70, 40, 60, 50, 50};
  struct Case {
    const char* rule;
    // A plain function pointer, so the lambdas cannot capture: they find A and B by name and
    // repeat the weight values in their own bodies. An ASSERT that fails inside one leaves only
    // that lambda, and the comparisons after the call still run.
    void (*between)(const CRef& envelope, const XSI::Envelope& sdk);
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"read at once", [](const CRef&, const XSI::Envelope&) {}, first},
      {"deformers moved and bind poses set",
       [](const CRef& envelope, const XSI::Envelope&) {
         // Computing from these new positions would show: with A at 4 and B at -3, only the point
         // at 0 would go to B and the points at 1 to 4 to A, unlike `first`.
         host::PutGlobal(host::Find("A"), host::MakePose({4, 0, 0}));
         host::PutGlobal(host::Find("B"), host::MakePose({-3, 0, 0}));
         host::SetBindPoses(envelope, host::MakePose({7, 0, 0}),
                            {host::MakePose({4, 0, 0}), host::MakePose({-3, 0, 0})});
       },
       first},
      {"a deformer deleted", [](const CRef&, const XSI::Envelope&) { ASSERT_TRUE(Delete("A")); },
       WithoutColumn(first, 2, 1)},
      {"the weights put before any read",
       [](const CRef&, const XSI::Envelope& sdk) {
         const std::vector<double> values = {10, 90, 20, 80, 30, 70, 40, 60, 50, 50};
         ASSERT_TRUE(sdk.GetWeights().PutArray(DoubleArray(values)).Succeeded());
       },
       put},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // The cases move or delete A and B, so each one starts from an empty scene and builds its own
    // objects.
    host::ResetScene();
    CRef mesh = PointMesh("Skin", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}));
    CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({2, 0, 0}));
    XSI::Envelope envelope;
    ASSERT_TRUE(Apply(mesh, Array({b, a}), envelope).Succeeded());

    c.between(CRefOf(envelope), envelope);

    // Where nothing was put before, this is the first read and so sets off the computing. The
    // reads below it must then find the same values.
    EXPECT_EQ(Values(envelope.GetWeights().GetArray()), c.expected);
    EXPECT_EQ(host::Weights(CRefOf(envelope)), c.expected);
    EXPECT_EQ(host::HeldWeights(CRefOf(envelope)), c.expected);
    EXPECT_EQ(Values(envelope.GetWeights(0.0).GetArray()), c.expected);
  }
}

TEST_F(EnvelopeTest, BindPosesAreTheDeformersGlobalPosesWhenApplied) {
  CRef holder =
      host::AddNull(host::SceneRoot(), "Holder", host::MakePose({1, 2, 3}, {0, 30, 0}, {1, 2, 1}));
  CRef a = host::AddNull(holder, "A", host::MakePose({0, 1, 0}, {45, 0, 0}));
  CRef root = MakeChain(host::SceneRoot(), 2);
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 4, 3);
  const std::vector<CRef> deformers{a, root, host::Bones(root)[1]};
  std::vector<Pose> expected;
  // Taken before the envelope is applied and kept by value, since both Holder and the chain root
  // are moved afterwards.
  for (const CRef& d : deformers) expected.push_back(host::Global(d));

  XSI::Envelope envelope;
  ASSERT_TRUE(Apply(mesh, Array({a, root, host::Bones(root)[1]}), envelope).Succeeded());
  host::PutGlobal(holder, host::MakePose({7, 7, 7}));
  // The root is itself a deformer, so a host that answered with live poses instead of stored ones
  // would fail for it.
  host::PutGlobal(root, host::MakePose({0, 0, 0}, {0, 0, 90}));

  for (size_t d = 0; d < deformers.size(); ++d) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(PosesNear(expected[d], host::BindPose(CRefOf(envelope), d)));
  }
}

TEST_F(EnvelopeTest, WithNoValidDeformerNothingIsCreatedAndApplyFails) {
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  CRef gone = host::AddNull(host::SceneRoot(), "Gone");
  CRef null = host::AddNull(host::SceneRoot(), "N");
  ASSERT_TRUE(Delete("Gone"));
  struct Case {
    const char* rule;
    CRef target;
    CRefArray deformers;
  };
  // In the last case the deformer is valid, so it is the target alone that makes the call fail.
  const Case cases[] = {
      // An empty list.
      {"empty list", mesh, {}},
      // Only invalid entries.
      {"invalid entries", mesh, Array({gone, CRef()})},
      // Only a mesh can be enveloped.
      {"not a mesh", null, Array({null})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Counted afresh for each case, to show that a refused call leaves no extra object in the
    // scene.
    const size_t objects = host::Descendants(host::SceneRoot()).size();
    XSI::Envelope envelope;
    EXPECT_FALSE(Apply(c.target, c.deformers, envelope).Succeeded());
    EXPECT_FALSE(envelope.IsValid());
    EXPECT_TRUE(host::Envelopes(mesh).empty());
    EXPECT_EQ(host::Descendants(host::SceneRoot()).size(), objects);
  }
}

TEST_F(EnvelopeTest, WeightsReadElementMajorAndPutArrayTakesExactlyElementsTimesDeformers) {
  SkinnedArm arm = MakeSkinnedArm();
  const size_t points = host::Points(arm.mesh).size();
  // Relies on MakeSkinnedArm giving its five deformers these same weights, which the comparison
  // below confirms before they serve as the unchanged state.
  const std::vector<double> first = DistinctWeights(points, 5);
  XSI::Envelope envelope(arm.envelope);
  XSI::CClusterPropertyElementArray weights = envelope.GetWeights();
  EXPECT_EQ(weights.GetCount(), static_cast<long>(points));
  EXPECT_EQ(weights.GetValueSize(), 5);
  EXPECT_EQ(envelope.GetElements().GetCount(), static_cast<long>(points));
  EXPECT_EQ(Values(weights.GetArray()), first);

  struct Case {
    const char* rule;
    size_t count;
  };
  const Case refused[] = {
      // Nothing at all.
      {"none", 0},
      // One short.
      {"one short", points * 5 - 1},
      // One too many.
      {"one too many", points * 5 + 1},
      // One per element only.
      {"one per element", points},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.rule);
    // The count must fit exactly: a longer list is not cut short and a shorter one is not filled
    // up. The weights are read after each refusal to show that nothing was written in part.
    EXPECT_FALSE(weights.PutArray(DoubleArray(std::vector<double>(c.count, 1.0))).Succeeded());
    EXPECT_EQ(host::Weights(arm.envelope), first);
  }
  std::vector<double> next = DistinctWeights(points, 5);
  // Reversed so that the new list differs from the old one and a put that did nothing would be
  // noticed.
  std::reverse(next.begin(), next.end());
  // The next check compares the whole journal, so the lines from building the arm and from the
  // refused puts have to go first.
  host::ClearJournal();
  ASSERT_TRUE(weights.PutArray(DoubleArray(next)).Succeeded());
  EXPECT_EQ(host::Weights(arm.envelope), next);
  EXPECT_EQ(host::Journal(), (std::vector<std::string>{"PutArray Skin"}));
  EXPECT_EQ(Values(envelope.GetWeights(0.0).GetArray()), next);
}

TEST_F(EnvelopeTest, EnvelopesAreListedInOrderOfApplicationAndRemoveFlexEnvRemovesThemAll) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  CRef other = MakeTube(host::SceneRoot(), "Other", 0, 2, 3);
  XSI::Envelope first, second, third, kept;
  ASSERT_TRUE(Apply(mesh, Array({a}), first).Succeeded());
  ASSERT_TRUE(Apply(mesh, Array({b, a}), second).Succeeded());
  ASSERT_TRUE(Apply(mesh, Array({b}), third).Succeeded());
  // A second mesh sharing deformer A, to show that the removal is limited to the named mesh.
  ASSERT_TRUE(Apply(other, Array({a}), kept).Succeeded());
  EXPECT_EQ(Refs(XSI::SceneItem(mesh).GetEnvelopes()),
            (std::vector<CRef>{CRefOf(first), CRefOf(second), CRefOf(third)}));

  ASSERT_TRUE(host::RunScript("RemoveFlexEnv \"Skin\"").GetCode().Succeeded());

  EXPECT_EQ(XSI::SceneItem(mesh).GetEnvelopes().GetCount(), 0);
  EXPECT_FALSE(first.IsValid() || second.IsValid() || third.IsValid());
  // Reading through a removed envelope gives an empty array.
  EXPECT_EQ(third.GetWeights().GetArray().GetCount(), 0);
  EXPECT_TRUE(kept.IsValid());
  EXPECT_GE(JournalIndex("RemoveEnvelopes Skin"), 0);
  // The removed envelopes are no longer the deformers' to update.
  ASSERT_TRUE(Delete("A"));
  EXPECT_TRUE(Refs(kept.GetDeformers()).empty());
  // B is still in the scene, so the mesh can be enveloped again, and its list then holds the new
  // envelope alone.
  ASSERT_TRUE(Apply(mesh, Array({b}), first).Succeeded());
  EXPECT_EQ(Refs(XSI::SceneItem(mesh).GetEnvelopes()), (std::vector<CRef>{CRefOf(first)}));
}

TEST_F(EnvelopeTest, DeletingADeformerRemovesItsColumnAndKeepsTheOthersUnnormalised) {
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}));
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({1, 0, 0}));
  CRef c = host::AddNull(host::SceneRoot(), "C", host::MakePose({2, 0, 0}, {0, 0, 30}));
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  const size_t points = host::Points(mesh).size();
  const std::vector<double> weights = DistinctWeights(points, 3);
  CRef envelope = host::ApplyEnvelope(mesh, {a, b, c}, weights);
  // Read before the deletion because C's index changes: it is column 2 now and column 1 once B has
  // gone.
  const Pose cBind = host::BindPose(envelope, 2);

  ASSERT_TRUE(Delete("B"));

  EXPECT_EQ(host::Deformers(envelope), (std::vector<CRef>{a, c}));
  // Each row just loses its middle value. A row of 10, 20, 70 would become 10, 70 and add up to
  // 80.
  EXPECT_EQ(host::Weights(envelope), WithoutColumn(weights, 3, 1));
  EXPECT_TRUE(PosesNear(cBind, host::BindPose(envelope, 1)));
  EXPECT_EQ(XSI::Envelope(envelope).GetWeights().GetValueSize(), 2);

  // An envelope whose last deformer goes keeps existing, with no columns.
  ASSERT_TRUE(Delete("A"));
  ASSERT_TRUE(Delete("C"));
  ASSERT_TRUE(envelope.IsValid());
  EXPECT_TRUE(host::Deformers(envelope).empty());
  EXPECT_TRUE(host::Weights(envelope).empty());
  // The element count follows the mesh's points, not the deformers, so it stays the same with no
  // columns left.
  EXPECT_EQ(XSI::Envelope(envelope).GetElements().GetCount(), static_cast<long>(points));
  EXPECT_EQ(host::Envelopes(mesh), (std::vector<CRef>{envelope}));
}

TEST_F(EnvelopeTest, DeletingAChainDropsTheColumnsOfAllItsElementsAndDeletingTheMeshItsEnvelopes) {
  SkinnedArm arm = MakeSkinnedArm();
  CRef other = host::AddNull(host::SceneRoot(), "Other");
  // Mixes a bone of the arm with an object outside the chain, so this envelope should lose its
  // first column and keep its second.
  CRef second = host::ApplyEnvelope(arm.mesh, {arm.bones[1], other});
  // Has to be read before the bone goes, as the expected result is cut from this two-column list.
  const std::vector<double> secondWeights = host::Weights(second);

  ASSERT_TRUE(Delete("B2"));  // one element alone takes the whole chain

  EXPECT_TRUE(host::Deformers(arm.envelope).empty());
  EXPECT_EQ(host::Deformers(second), (std::vector<CRef>{other}));
  EXPECT_EQ(host::Weights(second), WithoutColumn(secondWeights, 2, 0));

  ASSERT_TRUE(Delete("Skin"));
  EXPECT_FALSE(arm.envelope.IsValid());
  EXPECT_FALSE(second.IsValid());
  ASSERT_TRUE(Delete("Other"));  // its envelope list holds nothing stale
}

TEST_F(EnvelopeTest, DeformedPointsAreTheBindPointsAtRestAndFollowAMovedDeformer) {
  SkinnedArm arm = MakeSkinnedArm();
  std::vector<Vector3d> rest;
  // The mesh's points are local while DeformedPoints gives global ones, so they are brought into
  // global space before comparing.
  for (const Vector3d& p : host::Points(arm.mesh)) rest.push_back(host::Global(arm.mesh) * p);
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));

  // Linear blend skinning, worked by hand on three points.
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}));
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({4, 0, 0}, {0, 0, 20}));
  const Pose meshPose = host::MakePose({0, 1, 0});
  CRef mesh = PointMesh("Three", {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}}, meshPose);
  // One row per point as [A, B]: the first point follows A, the second follows B, and the third
  // follows both by half.
  host::ApplyEnvelope(mesh, {a, b}, {100, 0, 0, 100, 50, 50});
  const Vector3d p0(0, 1, 0), p1(4, 1, 0), p2(2, 1, 0);
  EXPECT_TRUE(PointsNear({p0, p1, p2}, host::DeformedPoints(mesh), 1e-12));

  const Vector3d t(0, 0, 3);
  host::PutGlobal(a, host::MakePose(t));
  const Pose bBind = host::Global(b);
  // Multiplying on the right turns B about its own origin and axes, so its position stays at (4,
  // 0, 0).
  const Pose bNow = bBind * host::MakePose({0, 0, 0}, {0, 0, 90});
  host::PutGlobal(b, bNow);
  // The inverse bind pose takes a global rest point into B's space, and the current pose brings it
  // back out. For p2 = (2, 1, 0) the offset from B is (-2, 1, 0), which turns into (-1, -2, 0) and
  // lands at (3, -2, 0). A alone gives (2, 1, 3), so the half-and-half blend is (2.5, -0.5, 1.5).
  const Pose bSkin = bNow * bBind.inverse(Eigen::Affine);
  EXPECT_TRUE(PointsNear({p0 + t, bSkin * p1, 0.5 * (p2 + t) + 0.5 * (bSkin * p2)},
                         host::DeformedPoints(mesh), 1e-12));
}

TEST_F(EnvelopeTest, SeveralEnvelopesOfAMeshDeformItOneAfterTheOtherInTheOrderApplied) {
  // A moves the points, then B turns what A gave about B's own origin: the
  // order shows, since turning first and moving after lands elsewhere.
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}));
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({1, 0, 0}));
  // C is never moved, so its share of a point keeps what the first envelope gave.
  CRef c = host::AddNull(host::SceneRoot(), "C", host::MakePose({0, 0, 0}));
  const Pose meshPose = host::MakePose({0, 1, 0});
  CRef mesh = PointMesh("Stacked", {{0, 0, 0}, {2, 0, 0}}, meshPose);
  host::ApplyEnvelope(mesh, {a}, {100, 100});
  // Rows are [B, C]: the first point goes wholly to B, the second is split evenly.
  host::ApplyEnvelope(mesh, {b, c}, {100, 0, 50, 50});
  const std::vector<Vector3d> rest{{0, 1, 0}, {2, 1, 0}};
  EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(mesh), 1e-12));

  const Vector3d t(0, 0, 3);
  host::PutGlobal(a, host::MakePose(t));
  const Pose bBind = host::Global(b);
  const Pose bNow = bBind * host::MakePose({0, 0, 0}, {0, 0, 90});
  host::PutGlobal(b, bNow);
  const Pose bSkin = bNow * bBind.inverse(Eigen::Affine);
  const Vector3d q0 = rest[0] + t, q1 = rest[1] + t;  // what A gives
  EXPECT_TRUE(
      PointsNear({bSkin * q0, 0.5 * (bSkin * q1) + 0.5 * q1}, host::DeformedPoints(mesh), 1e-12));

  // The mesh moved between two applications: the second envelope takes the
  // first one's points into its own mesh pose before it skins them.
  CRef d = host::AddNull(host::SceneRoot(), "D");
  CRef e = host::AddNull(host::SceneRoot(), "E");
  CRef moved = PointMesh("Moved", {{1, 0, 0}}, host::MakePose({0, 0, 0}));
  host::ApplyEnvelope(moved, {d}, {100});
  // Moved after the first envelope stored its mesh pose and before the second does, so the two
  // hold different mesh poses.
  host::PutGlobal(moved, host::MakePose({0, 5, 0}));
  host::ApplyEnvelope(moved, {e}, {100});
  EXPECT_TRUE(PointsNear({{1, 5, 0}}, host::DeformedPoints(moved), 1e-12));
  // The first envelope now gives (3, 0, 0) in terms of its own mesh pose. Carried over into the
  // second one's pose, 5 higher in y, that is (3, 5, 0); passed on unchanged it would stay at y =
  // 0.
  host::PutGlobal(d, host::MakePose({2, 0, 0}));
  EXPECT_TRUE(PointsNear({{3, 5, 0}}, host::DeformedPoints(moved), 1e-12));
}

TEST_F(EnvelopeTest, GetDeformerBindPoseReadsEachDeformersPoseAtApplication) {
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({1, 2, 3}, {0, 0, 30}));
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({4, 0, 0}));
  // Placed away from the origin, so that answering with its own pose could not pass for the
  // identity expected below.
  CRef other = host::AddNull(host::SceneRoot(), "Other", host::MakePose({7, 7, 7}));
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  XSI::Envelope envelope;
  ASSERT_TRUE(Apply(mesh, Array({a, b}), envelope).Succeeded());
  // Both poses are saved before the deformers move, as a later host::Global call would give the
  // new ones.
  const Pose aBind = host::Global(a), bBind = host::Global(b);
  host::PutGlobal(a, host::MakePose({9, 9, 9}));
  host::PutGlobal(b, host::MakePose({-9, 0, 0}, {45, 0, 0}));
  // Any order of reading gives each its own pose.
  for (const CRef& d : {b, a, a, b}) {
    const Pose bind = host::ToPose(envelope.GetDeformerBindPose(d));
    // A tolerance of 0 asks for the stored pose exactly, with no rounding on the way through the
    // SDK type.
    EXPECT_TRUE(PosesNear(d == a ? aBind : bBind, bind, 0.0));
  }
  // The identity for an object that is no deformer, and on an invalid envelope.
  EXPECT_TRUE(host::ToPose(envelope.GetDeformerBindPose(other)).matrix().isIdentity(0.0));
  EXPECT_TRUE(host::ToPose(XSI::Envelope().GetDeformerBindPose(a)).matrix().isIdentity(0.0));
}

TEST_F(EnvelopeTest, InjectedFaultsFailApplyEnvelopeAndPutArrayAndWriteNothing) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  XSI::Envelope envelope;

  // The number says which of the coming calls fails. With 1 it is the very next one, and the fault
  // is then used up: the same call succeeds below with nothing disarmed.
  host::FailCall(host::Operation::ApplyEnvelope, 1);
  EXPECT_FALSE(Apply(mesh, Array({a}), envelope).Succeeded());
  EXPECT_FALSE(envelope.IsValid());
  EXPECT_TRUE(host::Envelopes(mesh).empty());
  EXPECT_GE(JournalIndex("ApplyEnvelope Skin failed (injected)"), 0);
  ASSERT_TRUE(Apply(mesh, Array({a}), envelope).Succeeded());

  const std::vector<double> before = host::Weights(CRefOf(envelope));
  std::vector<double> next(before.size(), 100.0);
  // With 2, the first put passes, the second fails and the third passes again.
  host::FailCall(host::Operation::PutArray, 2);
  // Puts back the values already held, so `before` remains the expected state when the next call
  // fails.
  ASSERT_TRUE(envelope.GetWeights().PutArray(DoubleArray(before)).Succeeded());
  EXPECT_FALSE(envelope.GetWeights().PutArray(DoubleArray(next)).Succeeded());
  EXPECT_EQ(host::Weights(CRefOf(envelope)), before);
  EXPECT_GE(JournalIndex("PutArray Skin failed (injected)"), 0);
  ASSERT_TRUE(envelope.GetWeights().PutArray(DoubleArray(next)).Succeeded());
  EXPECT_EQ(host::Weights(CRefOf(envelope)), next);
}

TEST_F(EnvelopeTest, InjectedDeformerFaultsReverseTheListOrAddAnUnaskedDeformer) {
  //   global x:  0    1    2        points
  //              A    B    C        deformers
  CRef a = host::AddNull(host::SceneRoot(), "A", host::MakePose({0, 0, 0}));
  CRef b = host::AddNull(host::SceneRoot(), "B", host::MakePose({1, 0, 0}));
  CRef c = host::AddNull(host::SceneRoot(), "C", host::MakePose({2, 0, 0}));
  // Just beside C's place. When C is not asked for, U is 0.1 from the point at 2 while B is 1
  // away, so U takes that point and no other.
  CRef u = host::AddNull(host::SceneRoot(), "U", host::MakePose({2, 0.1, 0}));
  CRef mesh = PointMesh("Skin", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  using Refs_ = std::vector<CRef>;
  struct Case {
    const char* rule;
    bool reverse;
    CRef unasked;
    CRefArray asked;
    Refs_ expected;
    std::vector<double> weights;
  };
  // Weights have a row per point and a column per entry of `expected`. For "both" the columns are
  // [B, A, U], so the point at 0 goes to A as {0, 100, 0}, the point at 1 to B and the point at 2
  // to U.
  const Case cases[] = {
      // Reversed: the weights follow the reversed list.
      {"reversed", true, CRef(), Array({a, b, c}), {c, b, a}, {0, 0, 100, 0, 100, 0, 100, 0, 0}},
      // An unasked deformer comes last and takes its nearest points.
      {"unasked", false, u, Array({a, b}), {a, b, u}, {100, 0, 0, 0, 100, 0, 0, 0, 100}},
      // An unasked deformer that was asked for is not doubled.
      {"unasked and asked", false, a, Array({b, a}), {b, a}, {0, 100, 100, 0, 100, 0}},
      // Both at once: the reversed list, then the unasked deformer.
      {"both", true, u, Array({a, b}), {b, a, u}, {0, 100, 0, 100, 0, 0, 0, 0, 100}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rule);
    // Both settings are written on each pass, so a fault from one case cannot carry over into the
    // next.
    host::ReverseEnvelopeDeformers(k.reverse);
    host::AddUnaskedDeformer(k.unasked);
    XSI::Envelope envelope;
    ASSERT_TRUE(Apply(mesh, k.asked, envelope).Succeeded());
    EXPECT_EQ(Refs(envelope.GetDeformers()), k.expected);
    EXPECT_EQ(Values(envelope.GetWeights().GetArray()), k.weights);
  }
  // With nothing valid asked for, the unasked deformer makes no envelope.
  host::ReverseEnvelopeDeformers(false);
  host::AddUnaskedDeformer(u);
  // The cases above left their envelopes on this mesh, so the check is that the count does not
  // change, not that it is zero.
  const size_t count = host::Envelopes(mesh).size();
  XSI::Envelope none;
  EXPECT_FALSE(Apply(mesh, CRefArray(), none).Succeeded());
  EXPECT_EQ(host::Envelopes(mesh).size(), count);
  // Disarmed, the list is as asked.
  host::AddUnaskedDeformer(CRef());
  XSI::Envelope plain;
  // C before A is neither scene order nor the reverse of what was asked, so a leftover reversal
  // would show as A, C.
  ASSERT_TRUE(Apply(mesh, Array({c, a}), plain).Succeeded());
  EXPECT_EQ(Refs(plain.GetDeformers()), (Refs_{c, a}));
}

TEST_F(EnvelopeTest, TheControlFaceRefusesMisfitWeightsAndKeepsEarlierEnvelopes) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  CRef first = host::ApplyEnvelope(mesh, {a});
  // One deformer needs one weight per point, and this tube has far more than two. Here the misfit
  // is thrown as host::Error, where the SDK call reports failure by its status.
  EXPECT_THROW(host::ApplyEnvelope(mesh, {a}, {100, 0}), host::Error);
  // The refused call must neither add an envelope nor disturb the one already there.
  EXPECT_EQ(host::Envelopes(mesh), (std::vector<CRef>{first}));
  EXPECT_TRUE(first.IsValid());
}

}  // namespace
}  // namespace orvane_test
