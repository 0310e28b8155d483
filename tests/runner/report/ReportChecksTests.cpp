// The report's checks: on a mesh of several envelopes each envelope's
// deformers are checked against the envelope of the same place after the
// split, its lines and the JSON report say which envelope, and an envelope
// lost or added is a FAIL; a figure or limit that is not finite fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "control/Host.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/BindCheck.h"
#include "runner/report/ReportChecks.h"
#include "runner/report/ReportJson.h"
#include "runner/report/ReportText.h"
#include "runner/report/SceneCapture.h"

namespace orvane::runner {
namespace {

using nlohmann::json;

// M (model)
// `R -> B1 -> B2 -> B3 -> E (chain)
// `S (mesh of four points): envelope 1 on B1 and B2, envelope 2 on B2 and B3
// B2 selected.
SceneRecord TwoEnvelopes() {
  SceneRecord record = ReadSceneJson(ParseJson(R"({
    "orvaneScene": 1,
    "objects": [
      {"name": "M", "type": "model"},
      {"name": "R", "type": "chain", "parent": "M",
       "joints": [[0, 0, 0], [1, 0, 0], [2, 0.5, 0], [3, 0, 0]],
       "bones": [{"name": "B1"}, {"name": "B2"}, {"name": "B3"}], "effector": {"name": "E"}},
      {"name": "S", "type": "mesh", "parent": "M",
       "points": [[0.5, 1, 0], [1.5, 1, 0], [2.5, 1, 0], [3, 1, 1]],
       "envelope": {"deformers": ["M.B1", "M.B2"],
                    "weights": [[100, 0], [50, 50], [0, 100], [25, 75]]}}
    ],
    "selection": {"items": [{"name": "M.B2"}]}
  })",
                                               "two-envelopes"),
                                     "two-envelopes.json");
  EnvelopeRecord second;
  second.deformers = {"M.B2", "M.B3"};
  second.weights = {100, 0, 60, 40, 0, 100, 30, 70};
  for (ObjectRecord& object : record.objects) {
    if (object.name == "S") object.mesh.envelopes.push_back(second);
  }
  return record;
}

// One split as `orvane split` runs it: built, captured at rest and posed,
// built again, the command run through the plug-in loader, captured again.
struct Split {
  BindState bind;
  SceneCapture before, after;
  bool commandSucceeded = false;
};

Split SplitThroughModule(const SceneRecord& record, const std::string& module) {
  Split split;
  BuildHostScene(record, "two-envelopes.json");
  split.bind = InspectBindPoses();
  split.before = Capture();
  CapturePosed(split.before);
  BuildHostScene(record, "two-envelopes.json");
  host::Plugin plugin(module);
  split.commandSucceeded = plugin.Run("Orvane").Succeeded();
  split.after = Capture();
  CapturePosed(split.after);
  return split;
}

// The result and its two views.
struct Reported {
  std::string text;
  ReportResult result;
  std::vector<std::string> fails;
  bool passed = false;
  json doc;
};

Reported Report(const Split& split, const SceneCapture& after) {
  Reported r;
  r.result = CheckSplit({split.before, nullptr, after, split.bind});
  DecideVerdict(r.result, true, false);
  r.passed = r.result.passed;
  r.fails = FindingTexts(r.result, Verdict::Fail);
  std::ostringstream out;
  WriteReportText(out, r.result);
  WriteVerdictText(out, r.result);
  r.text = out.str();
  RunReport run;
  run.scene = "two-envelopes.json";
  run.bind = split.bind;
  run.result = r.result;
  r.doc = json::parse(FormatReportJson(run));
  return r;
}

Reported Report(const Split& split) { return Report(split, split.after); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ReportEnvelopes, ACleanSplitChecksEveryEnvelopeAndPasses) {
  const Split split = SplitThroughModule(TwoEnvelopes(), ORVANE_MODULE_PATH);
  ASSERT_TRUE(split.commandSucceeded);
  ASSERT_EQ(split.after.meshes.size(), 1u);
  ASSERT_EQ(split.after.meshes[0].envelopes.size(), 2u);
  const Reported r = Report(split);
  EXPECT_TRUE(r.passed) << r.text;
  EXPECT_TRUE(r.fails.empty()) << r.text;
  EXPECT_FALSE(Has(r.text, "Envelope of M.S")) << r.text;
  // Each envelope's deformers, in their envelope's lines.
  // Each envelope's deformers in their envelope's lines, the new effector and
  // root at weight 0 in both, the columns aligned over the whole mesh.
  EXPECT_TRUE(Has(r.text,
                  "2 envelopes of M.S: 4 points\n"
                  "  Envelope 1 of M.S: M.B1    (in chain M.R)     -> M.B1    (in chain M.R)     "
                  "largest weight "
                  "difference 0\n"
                  "  Envelope 1 of M.S: M.B2    (in chain M.R)     -> M.B2    (in chain M.R)     "
                  "largest weight "
                  "difference 0\n"
                  "  Envelope 1 of M.S: (new)                      -> M.eff   (in chain M.R)     "
                  "largest weight 0\n"
                  "  Envelope 1 of M.S: (new)                      -> M.root1 (in chain M.root1) "
                  "largest weight 0\n"
                  "  Envelope 2 of M.S: M.B2    (in chain M.R)     -> M.B2    (in chain M.R)     "
                  "largest weight "
                  "difference 0\n"
                  "  Envelope 2 of M.S: M.B3    (in chain M.R)     -> M.B3    (in chain M.root1) "
                  "largest weight "
                  "difference 0\n"
                  "  Envelope 2 of M.S: (new)                      -> M.eff   (in chain M.R)     "
                  "largest weight 0\n"
                  "  Envelope 2 of M.S: (new)                      -> M.root1 (in chain M.root1) "
                  "largest weight 0\n"
                  "  deformed points at rest: largest move 0 (limit 2.69e-09)\n"
                  "  deformed points in the test pose: largest move "))
      << r.text;
  // The test pose deforms the points through both envelopes, one after the
  // other, so rounding may show there, far below the limit.
  EXPECT_TRUE(Has(r.text, " (limit 2.69e-09)\n\nAll checks passed")) << r.text;

  const json& mesh = r.doc["meshes"][0];
  EXPECT_EQ(mesh["envelopes"], 2);
  EXPECT_EQ(mesh["envelopesAfter"], 2);
  std::vector<std::pair<size_t, std::string>> deformers;
  for (const json& d : mesh["deformers"]) {
    deformers.emplace_back(d["envelope"].get<size_t>(), d["old"].get<std::string>());
    EXPECT_EQ(d["new"], d["old"]);
    EXPECT_EQ(d["largestWeightDifference"], 0.0);
  }
  EXPECT_EQ(deformers, (std::vector<std::pair<size_t, std::string>>{
                           {0, "M.B1"}, {0, "M.B2"}, {1, "M.B2"}, {1, "M.B3"}}));
  std::vector<std::pair<size_t, std::string>> extra;
  for (const json& e : mesh["extraDeformers"]) {
    extra.emplace_back(e["envelope"].get<size_t>(), e["name"].get<std::string>());
    EXPECT_EQ(e["largestWeight"], 0.0);
  }
  EXPECT_EQ(extra, (std::vector<std::pair<size_t, std::string>>{
                       {0, "M.eff"}, {0, "M.root1"}, {1, "M.eff"}, {1, "M.root1"}}));
}

TEST(ReportEnvelopes, SpoiledWeightsOfTheSecondEnvelopeFailNamingIt) {
  const Split split = SplitThroughModule(TwoEnvelopes(), ORVANE_SPOIL_LATER_MODULE_PATH);
  ASSERT_TRUE(split.commandSucceeded);
  const Reported r = Report(split);
  EXPECT_FALSE(r.passed) << r.text;
  // The spoiled weight, and the points that the second envelope moves with
  // it, at rest and in the test pose.
  ASSERT_EQ(r.fails.size(), 3u) << r.text;
  EXPECT_EQ(
      r.fails[0],
      "Envelope 2 of M.S: M.B2    (in chain M.R)     -> M.B2    (in chain M.R)     largest weight "
      "difference 1");
  EXPECT_EQ(r.fails[1].rfind("M.S: deformed points at rest: largest move ", 0), 0u);
  EXPECT_EQ(r.fails[2].rfind("M.S: deformed points in the test pose: largest move ", 0), 0u);
  EXPECT_TRUE(Has(r.text, "  FAIL: " + r.fails[0] + "\n")) << r.text;
  // The first envelope is untouched.
  EXPECT_TRUE(Has(r.text,
                  "  Envelope 1 of M.S: M.B2    (in chain M.R)     -> M.B2    (in chain M.R)"
                  "     largest weight difference 0\n"))
      << r.text;
  const json& mesh = r.doc["meshes"][0];
  bool found = false;
  for (const json& d : mesh["deformers"]) {
    const bool spoiled = d["envelope"] == 1 && d["old"] == "M.B2";
    EXPECT_EQ(d["largestWeightDifference"], spoiled ? 1.0 : 0.0) << d.dump();
    found = found || spoiled;
  }
  EXPECT_TRUE(found);
  // The result says it without the text: the spoiled deformer's verdict.
  ASSERT_EQ(r.result.meshes[0].envelopes.size(), 2u);
  for (const EnvelopeResult& envelope : r.result.meshes[0].envelopes) {
    for (const DeformerResult& d : envelope.deformers) {
      const bool spoiled = envelope.index == 1 && d.oldName == "M.B2";
      EXPECT_EQ(d.verdict, spoiled ? Verdict::Fail : Verdict::Pass) << d.oldName;
    }
  }
  EXPECT_EQ(r.doc["fails"][0], r.fails[0]);
}

TEST(ReportEnvelopes, ABoneTurnedAfterTheSplitIsNamedOnceForAllEnvelopes) {
  const Split split = SplitThroughModule(TwoEnvelopes(), ORVANE_TURN_MODULE_PATH);
  ASSERT_TRUE(split.commandSucceeded);
  const Reported r = Report(split);
  EXPECT_FALSE(r.passed) << r.text;
  ASSERT_EQ(r.result.meshes.size(), 1u);
  const MeshResult& mesh = r.result.meshes[0];
  // M.B2 deforms in both envelopes; M.B3 below it in the second.
  for (const std::vector<PosedDeformerResult>* list : {&mesh.restDeformers, &mesh.posedDeformers}) {
    std::vector<std::string> names;
    for (const PosedDeformerResult& d : *list) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"M.B2", "M.B3"})) << r.text;
  }
  // At rest and in the pose, each cause once.
  ASSERT_EQ(r.fails.size(), 2u) << r.text;
  for (const std::string& fail : r.fails) {
    EXPECT_EQ(fail.rfind("M.S: deformed points ", 0), 0u) << fail;
    const std::string causes =
        ": M.B2 (0 away, turned 0.5 degrees) stands elsewhere at rest than before the split; "
        "M.B3 follows M.B2";
    EXPECT_EQ(fail.substr(fail.size() - std::min(fail.size(), causes.size())), causes) << fail;
  }
}

TEST(ReportEnvelopes, AnEnvelopeLostOrAddedFailsNamingTheMeshAndItsPlace) {
  const Split split = SplitThroughModule(TwoEnvelopes(), ORVANE_MODULE_PATH);
  ASSERT_EQ(split.after.meshes.size(), 1u);
  ASSERT_EQ(split.after.meshes[0].envelopes.size(), 2u);
  struct Case {
    const char* name;
    size_t envelopesAfter;
    std::string fail;
  };
  for (const Case& c : {Case{"lost", 1, "Envelope 2 of M.S is gone after the split"},
                        Case{"added", 3, "Envelope 3 of M.S is new after the split"}}) {
    SCOPED_TRACE(c.name);
    SceneCapture after = split.after;
    std::vector<EnvelopeCapture>& envelopes = after.meshes[0].envelopes;
    envelopes.resize(c.envelopesAfter, envelopes.front());
    const Reported r = Report(split, after);
    EXPECT_FALSE(r.passed) << r.text;
    EXPECT_EQ(r.fails, std::vector<std::string>{c.fail}) << r.text;
    EXPECT_TRUE(Has(r.text, "  FAIL: " + c.fail + "\n")) << r.text;
    // The envelopes both sides have are still checked.
    EXPECT_TRUE(Has(r.text, "  Envelope 1 of M.S: M.B1    (in chain M.R)     -> M.B1 ")) << r.text;
    EXPECT_EQ(r.doc["meshes"][0]["envelopes"], 2);
    EXPECT_EQ(r.doc["meshes"][0]["envelopesAfter"], c.envelopesAfter);
  }
  // A mesh of one envelope that gains one names the new envelope; its own
  // lines keep the one-envelope form.
  Split single = split;
  single.before.meshes[0].envelopes.resize(1);
  const Reported r = Report(single);
  EXPECT_EQ(r.fails, std::vector<std::string>{"Envelope 2 of M.S is new after the split"});
  EXPECT_TRUE(Has(r.text, "Envelope of M.S: 4 points\n  M.B1    (in chain M.R)     -> M.B1 "))
      << r.text;
}

// A mesh of one point and one deformer whose figures are as given.
MeshCapture OnePoint(double weight, double size, const Eigen::Vector3d& rest) {
  MeshCapture m;
  m.name = "S";
  m.points = 1;
  EnvelopeCapture& e = m.envelopes.emplace_back();
  e.deformers = {"B1"};
  e.deformerChains = {"R"};
  e.deformerStates = {DeformerCapture{}};
  e.weights = CapturedWeights({weight}, 1);
  m.rest = {rest};
  m.posed = {rest};
  m.size = size;
  return m;
}

TEST(ReportFigures, ANonFiniteFigureOrLimitIsAFail) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* rule;
    MeshCapture before, after;
  };
  const Eigen::Vector3d at(1, 2, 3);
  const std::vector<Case> cases = {
      // A size that overflows makes an infinite limit: nothing may pass by it.
      {"infinite limit", OnePoint(100, inf, at), OnePoint(100, inf, at + Eigen::Vector3d(1, 0, 0))},
      {"NaN move", OnePoint(100, 1, at), OnePoint(100, 1, Eigen::Vector3d(nan, 0, 0))},
      {"infinite move", OnePoint(100, 1, at), OnePoint(100, 1, Eigen::Vector3d(inf, 0, 0))},
      // A NaN weight differs from every weight.
      {"NaN weight", OnePoint(100, 1, at), OnePoint(nan, 1, at)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    SceneCapture before, after;
    before.meshes = {c.before};
    after.meshes = {c.after};
    std::ostringstream out;
    const BindState bind;
    ReportResult result = CheckSplit({before, nullptr, after, bind});
    DecideVerdict(result, true, false);
    WriteReportText(out, result);
    WriteVerdictText(out, result);
    EXPECT_FALSE(result.passed) << out.str();
    EXPECT_NE(out.str().find("FAIL"), std::string::npos);
    EXPECT_EQ(out.str().find("All checks passed"), std::string::npos);
  }
  SceneCapture same;
  same.meshes = {OnePoint(100, 1, at)};
  std::ostringstream out;
  const BindState bind;
  ReportResult result = CheckSplit({same, nullptr, same, bind});
  DecideVerdict(result, true, false);
  WriteReportText(out, result);
  EXPECT_TRUE(result.passed) << out.str();
}

}  // namespace
}  // namespace orvane::runner
