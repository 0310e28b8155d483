// The weights check on load: rows that miss 100, rows of zeros, and the
// rescaling of --normalize.
#include <gtest/gtest.h>

#include "runner/report/WeightsCheck.h"

namespace orvane::runner {
namespace {

// Rig (model)
// `Skin (mesh with one envelope of two deformers, named only)
SceneRecord OneEnvelope(const std::vector<double>& weights) {
  SceneRecord record;
  ObjectRecord& model = record.objects.emplace_back();
  model.kind = ObjectKind::kModel;
  model.name = "Rig";
  ObjectRecord& mesh = record.objects.emplace_back();
  mesh.parent = "Rig";
  mesh.kind = ObjectKind::kMesh;
  mesh.name = "Skin";
  EnvelopeRecord& envelope = mesh.mesh.envelopes.emplace_back();
  envelope.deformers = {"B1", "B2"};
  envelope.weights = weights;
  return record;
}

TEST(WeightsCheck, RowsThatMiss100AreCountedWithTheRangeOfTheirSums) {
  struct Case {
    const char* rule;
    std::vector<double> weights;
    size_t offRows, zeroRows;
    double lowest, highest;
  } cases[] = {
      // Percentages that sum to 100 (within 1e-9 x 100) are fine.
      {"percentages", {100, 0, 50, 50, 99.99999999999, 1e-11}, 0, 0, 0, 0},
      // Weights from 0 to 1 miss 100 on every row.
      {"fractions", {1, 0, 0.5, 0.5, 0.25, 0.5}, 3, 0, 0.75, 1},
      // A row of 80 is off, the others not.
      {"one short row", {100, 0, 40, 40}, 1, 0, 80, 80},
      // A row of zeros is off and also counted as a row without weight.
      {"zeros", {0, 0, 100, 0, 0, 0}, 2, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    SceneRecord record = OneEnvelope(c.weights);
    std::vector<WeightsFinding> findings = CheckWeights(record, "test", false);
    if (c.offRows == 0) {
      EXPECT_TRUE(findings.empty());
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].mesh, "Rig.Skin");
    EXPECT_EQ(findings[0].points, c.weights.size() / 2);
    EXPECT_EQ(findings[0].offRows, c.offRows);
    EXPECT_EQ(findings[0].zeroRows, c.zeroRows);
    EXPECT_EQ(findings[0].lowestSum, c.lowest);
    EXPECT_EQ(findings[0].highestSum, c.highest);
    EXPECT_FALSE(findings[0].normalized);
    // Without --normalize the weights stay as they were read.
    EXPECT_EQ(record.objects[1].mesh.envelopes[0].weights, c.weights);
  }
}

TEST(WeightsCheck, NormalizeRescalesRowsToAHundredAndLeavesRowsOfZeros) {
  SceneRecord record = OneEnvelope({1, 0, 0.25, 0.75, 0, 0, 30, 50, 60, 40});
  std::vector<WeightsFinding> findings = CheckWeights(record, "test", true);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_TRUE(findings[0].normalized);
  EXPECT_EQ(findings[0].offRows, 4u);
  EXPECT_EQ(findings[0].zeroRows, 1u);
  EXPECT_EQ(record.objects[1].mesh.envelopes[0].weights,
            (std::vector<double>{100, 0, 25, 75, 0, 0, 37.5, 62.5, 60, 40}));
  EXPECT_NE(DescribeFinding(findings[0]).find("rescaled to 100 (--normalize)"), std::string::npos);
  // A second check finds only the row of zeros.
  std::vector<WeightsFinding> again = CheckWeights(record, "test", true);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].offRows, 1u);
  EXPECT_EQ(again[0].zeroRows, 1u);
}

TEST(WeightsCheck, TheWarningNamesTheMeshThePointsAndTheSums) {
  SceneRecord record = OneEnvelope({1, 0, 0, 0, 50, 50});
  EXPECT_EQ(
      DescribeFinding(CheckWeights(record, "test", false).at(0)),
      "WARNING: Envelope of Rig.Skin: 2 of 3 points have weights that do not sum to 100 (sums 0 "
      "to 1), 1 of them no weight at all; --normalize rescales them.");
}

TEST(WeightsCheck, TheWarningNumbersAnEnvelopeOfSeveralFromOneAsTheReportDoes) {
  // The first envelope sums to 100; the second misses it.
  SceneRecord record = OneEnvelope({100, 0, 50, 50, 0, 100});
  EnvelopeRecord second = record.objects[1].mesh.envelopes[0];
  second.weights = {100, 0, 50, 40, 0, 100};
  record.objects[1].mesh.envelopes.push_back(second);
  const std::vector<WeightsFinding> findings = CheckWeights(record, "test", false);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].envelope, 1u);
  EXPECT_EQ(
      DescribeFinding(findings[0]).rfind("WARNING: Envelope 2 of Rig.Skin: 1 of 3 points ", 0), 0u)
      << DescribeFinding(findings[0]);
}

}  // namespace
}  // namespace orvane::runner
