#include "runner/report/HtmlPage.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "runner/common/Base64.h"
#include "runner/common/InputError.h"
#include "runner/report/PageBundle.h"
#include "runner/report/PageBytes.h"
#include "runner/report/TestPose.h"

namespace orvane::runner {

namespace {

using nlohmann::ordered_json;

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "pass";
    case Verdict::Note:
      return "note";
    default:
      return "fail";
  }
}

Verdict Worse(Verdict a, Verdict b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }

// JSON has no infinity: a move that cannot be measured is null.
ordered_json Number(double value) { return std::isfinite(value) ? ordered_json(value) : nullptr; }

ordered_json MoveJson(const MoveResult& m) {
  return {{"largestMove", Number(m.largestMove)},
          {"limit", m.limit},
          {"verdict", VerdictName(m.verdict)}};
}

// What the page shows of the report: the verdict, the NOTE and FAIL lines,
// and per mesh its figures, each with the verdict the checks gave it.
ordered_json ReportResultJson(const RunReport& report) {
  const ReportResult& result = report.result;
  ordered_json doc = {{"passed", result.passed},
                      {"exitCode", report.exitCode},
                      {"splits", report.splits},
                      {"kept", report.kept},
                      {"fails", FindingTexts(result, Verdict::Fail)},
                      {"notes", FindingTexts(result, Verdict::Note)}};
  doc["meshes"] = ordered_json::array();
  for (const MeshResult& mesh : result.meshes) {
    // The weights' figure: the largest difference of a carried weight or
    // weight a new deformer took, and the worst of their verdicts.
    double largest = 0.0;
    Verdict weights = Verdict::Pass;
    bool lost = mesh.envelopesAfter != mesh.envelopesBefore;
    for (const EnvelopeResult& e : mesh.envelopes) {
      for (const DeformerResult& d : e.deformers) {
        lost = lost || d.newName.empty();
        largest = std::max(largest, d.largestWeightDifference);
        weights = Worse(weights, d.verdict);
      }
      for (const ExtraDeformerResult& x : e.extraDeformers) {
        largest = std::max(largest, x.largestWeight);
        weights = Worse(weights, x.verdict);
      }
    }
    if (lost) weights = Verdict::Fail;
    doc["meshes"].push_back({{"name", mesh.name},
                             {"points", mesh.points},
                             {"weights",
                              {{"largestDifference", Number(largest)},
                               {"lost", lost},
                               {"verdict", VerdictName(weights)}}},
                             {"rest", MoveJson(mesh.rest)},
                             {"posed", MoveJson(mesh.posed)}});
  }
  // Per clip, the largest move of any point at the clip's checked times,
  // where and when it was found, and the verdict the check gave it.
  doc["clips"] = ordered_json::array();
  for (const ClipCheckResult& clip : result.clips) {
    doc["clips"].push_back({{"name", clip.clip},
                            {"times", clip.times},
                            {"largestMove", Number(clip.largestMove)},
                            {"limit", clip.limit},
                            {"mesh", clip.mesh},
                            {"point", clip.point},
                            {"time", clip.time},
                            {"verdict", VerdictName(ClipVerdict(clip))}});
  }
  return doc;
}

// A rig: its title, chains, split bones, and its .glb file as the pieces
// of the page's bytes that make it, in order.
ordered_json RigJson(const PageRig& rig, const std::vector<size_t>& pieces) {
  ordered_json chains = ordered_json::array();
  for (const PageChain& c : rig.chains) {
    chains.push_back(
        {{"root", c.root}, {"bones", c.bones}, {"effector", c.effector}, {"isNew", c.isNew}});
  }
  return {
      {"title", rig.title}, {"chains", chains}, {"splitBones", rig.splitBones}, {"glb", pieces}};
}

// JSON text safe inside a script element: "<" only ever stands in strings,
// where \u003c means the same.
std::string ScriptSafe(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool HasPageSupport() { return HasPageBundle(); }

std::string RenderHtmlPage(const PageInput& input) {
  if (!HasPageBundle()) throw InputError(kNoPageSupport);
  ordered_json data;
  data["title"] = input.title;
  data["moveTolerance"] = input.moveTolerance;
  data["float32Tolerance"] = kPageFloat32Tolerance;
  data["testPose"] = {{"bendDegrees", kTestPoseBendDegrees},
                      {"twistDegrees", kTestPoseTwistDegrees}};
  std::vector<const std::string*> files;
  for (const PageRig& rig : input.rigs) files.push_back(&rig.glb);
  const PageBytes bytes = SharePageBytes(files);
  data["pieces"] = ordered_json::array();
  for (std::string_view piece : bytes.pieces) data["pieces"].push_back(Base64Text(piece));
  data["rigs"] = ordered_json::array();
  for (size_t r = 0; r < input.rigs.size(); ++r) {
    data["rigs"].push_back(RigJson(input.rigs[r], bytes.files[r]));
  }
  data["report"] = input.report ? ReportResultJson(*input.report) : ordered_json(nullptr);
  const std::string text =
      ScriptSafe(data.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  const std::string_view head = PageHead(), tail = PageTail();
  std::string page;
  page.reserve(head.size() + text.size() + tail.size() + 64);
  page.append(head);
  page += "<script type=\"application/json\" id=\"orvane-data\">";
  page += text;
  page += "</script>";
  page.append(tail);
  return page;
}

}  // namespace orvane::runner
