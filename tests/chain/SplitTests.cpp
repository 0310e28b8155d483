// The whole command, driven through the loader: splitting chains at the
// selected bones, with poses, hierarchy, names, envelopes and selection
// handed over to the new chains.
#include <map>

#include "Fixtures.h"

namespace orvane_test {
namespace {

using host::Find;

class SplitTest : public ModuleTest {};

// What a rigger sees of an element: where it stands and what its name is.
struct Recorded {
  std::string name;
  Pose global;
};

std::vector<Recorded> Record(const std::vector<CRef>& elements) {
  std::vector<Recorded> out;
  for (const CRef& e : elements) out.push_back({host::FullName(e), host::Global(e)});
  return out;
}

std::vector<CRef> ElementsOf(const CRef& root) {
  std::vector<CRef> out{root};
  for (const CRef& b : host::Bones(root)) out.push_back(b);
  out.push_back(host::Effector(root));
  return out;
}

// Weight column of deformer d in the mesh's first envelope.
std::vector<double> Column(const CRef& mesh, const CRef& deformer) {
  CRef env = host::Envelopes(mesh).at(0);
  std::vector<CRef> deformers = host::Deformers(env);
  std::vector<double> weights = host::Weights(env);
  size_t count = deformers.size();
  size_t at = count;
  for (size_t d = 0; d < count; ++d) {
    if (deformers[d] == deformer) at = d;
  }
  EXPECT_LT(at, count) << host::FullName(deformer) << " deforms no more";
  std::vector<double> column;
  for (size_t p = 0; at < count && p < weights.size() / count; ++p) {
    column.push_back(weights[p * count + at]);
  }
  return column;
}

//   before:  R - B1 - B2 - B3 - E      (B2 selected, Skin enveloped to all)
//   after:   R - B1 - B2 - eff
//                          '- root - B3 - E
TEST_F(SplitTest, TypicalRoadHandsEveryRoleOverToTheNewChains) {
  SkinnedArm arm = MakeSkinnedArm();
  std::vector<CRef> old = ElementsOf(arm.root);
  std::vector<Recorded> before = Record(old);
  std::vector<std::vector<double>> columns;
  for (const CRef& e : old) columns.push_back(Column(arm.mesh, e));
  std::vector<Vector3d> restPoints = host::DeformedPoints(arm.mesh);
  host::Select(arm.bones[1]);

  ASSERT_EQ(RunOrvane(), XSI::CStatus::OK);

  for (const CRef& e : old) EXPECT_FALSE(host::Exists(e)) << "the old chain is gone";
  CRef r = Find("R"), b1 = Find("B1"), b2 = Find("B2"), b3 = Find("B3"), e = Find("E");
  for (CRef x : {r, b1, b2, b3, e}) ASSERT_TRUE(host::Exists(x));
  // The extras keep the names the host gave them when they were created.
  CRef upperEff = host::Effector(r), lowerRoot = host::ChainRootOf(b3);
  EXPECT_EQ(host::Name(upperEff), "eff");
  EXPECT_EQ(host::Name(lowerRoot), "root1");

  // Hierarchy and chains.
  EXPECT_EQ(host::Parent(r), host::SceneRoot());
  EXPECT_EQ(host::Bones(r), (std::vector<CRef>{b1, b2}));
  EXPECT_EQ(host::Effector(r), upperEff);
  EXPECT_EQ(host::Parent(upperEff), b2);
  EXPECT_EQ(host::Parent(lowerRoot), upperEff);
  EXPECT_EQ(host::Bones(lowerRoot), (std::vector<CRef>{b3}));
  EXPECT_EQ(host::Effector(lowerRoot), e);
  EXPECT_EQ(host::Parent(e), b3);

  // Poses: each new element stands where the old one stood.
  std::vector<CRef> now{r, b1, b2, b3, e};
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_TRUE(PosesNear(before[i].global, host::Global(now[i]))) << before[i].name;
  }
  EXPECT_TRUE(PosesNear(host::Global(upperEff), host::Global(lowerRoot)));
  EXPECT_TRUE(host::Global(upperEff).translation().isApprox(before[3].global.translation()));

  // Envelope: the old columns, bit for bit, on the new elements; extras 0.
  ASSERT_EQ(host::Envelopes(arm.mesh).size(), 1u);
  std::vector<CRef> deformers = host::Deformers(host::Envelopes(arm.mesh)[0]);
  EXPECT_EQ(deformers, (std::vector<CRef>{r, b1, b2, b3, e, upperEff, lowerRoot}));
  for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(Column(arm.mesh, now[i]), columns[i]);
  std::vector<double> zeros(columns[0].size(), 0.0);
  EXPECT_EQ(Column(arm.mesh, upperEff), zeros);
  EXPECT_EQ(Column(arm.mesh, lowerRoot), zeros);
  EXPECT_TRUE(PointsNear(restPoints, host::DeformedPoints(arm.mesh), 1e-9));

  // Selection: the new B2, alone.
  auto selected = host::SelectionItems();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].ref, b2);
  EXPECT_FALSE(selected[0].branch);
  EXPECT_TRUE(LogMessages().empty());
}

}  // namespace
}  // namespace orvane_test
