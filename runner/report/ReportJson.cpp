/*
 * Turns a finished RunReport into one JSON object: scene, items, weights, bind pose, meshes,
 * clips, then findings and outcome. It only copies figures already worked out, so DecideVerdict
 * has to run first for a strict failure to show among the fails. Keys come out in the order they
 * are added, so moving a statement changes the output.
 */
#include "runner/report/ReportJson.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace orvane::runner {

namespace {

using nlohmann::ordered_json;

// JSON has no infinity: a move that cannot be measured is null.
ordered_json Number(double value) { return std::isfinite(value) ? ordered_json(value) : nullptr; }

// Point lists of unequal length have an infinite largestMove: 8 points against 10 give null here,
// with movingPoints 10.
ordered_json Moves(const MoveResult& m) {
  return {
      {"largestMove", Number(m.largestMove)}, {"limit", m.limit}, {"movingPoints", m.movingPoints}};
}

ordered_json Offset(const PoseOffset& o) {
  return {{"name", o.name}, {"distance", o.distance}, {"degrees", o.degrees}};
}

}  // namespace

std::string FormatReportJson(const RunReport& report) {
  ordered_json doc;
  doc["orvaneReport"] = kReportFormatVersion;
  doc["scene"] = report.scene;
  // ordered_json keeps an object's members in a vector, so adding a key to doc can move them and
  // leave this reference dangling. Finish with items before adding the next key to doc; the same
  // goes for weights, bind, meshes and clips below.
  ordered_json& items = doc["items"] = ordered_json::array();
  for (const ItemOutcome& item : report.items) {
    items.push_back({{"name", item.name},
                     {"selectedAs", item.selectedAs},
                     {"kind", item.kind},
                     {"chain", item.chain},
                     {"split", item.split},
                     {"upperChain", item.upper},
                     {"lowerChain", item.lower},
                     {"outcome", item.text}});
  }
  doc["splits"] = report.splits;
  ordered_json& weights = doc["weights"] = ordered_json::array();
  for (const WeightsFinding& f : report.weights) {
    weights.push_back({{"mesh", f.mesh},
                       {"envelope", f.envelope},
                       {"points", f.points},
                       {"offRows", f.offRows},
                       {"zeroRows", f.zeroRows},
                       {"lowestSum", f.lowestSum},
                       {"highestSum", f.highestSum},
                       {"normalized", f.normalized}});
  }
  ordered_json& bind = doc["bindPose"];
  bind["deformersAway"] = ordered_json::array();
  // Lists each entry of bind.away, while the note from CheckSplit names only those beyond
  // moveTolerance, so this array can be the longer one.
  for (const PoseOffset& o : report.bind.away) bind["deformersAway"].push_back(Offset(o));
  bind["movedMeshes"] = ordered_json::array();
  for (const PoseOffset& o : report.bind.movedMeshes) bind["movedMeshes"].push_back(Offset(o));
  bind["conflicts"] = ordered_json::array();
  for (const BindConflict& c : report.bind.conflicts) {
    bind["conflicts"].push_back(
        {{"deformer", c.deformer}, {"meshes", c.meshes}, {"envelopes", c.envelopes}});
  }
  ordered_json& meshes = doc["meshes"] = ordered_json::array();
  for (const MeshResult& m : report.result.meshes) {
    ordered_json mesh = {{"name", m.name},
                         {"points", m.points},
                         {"envelopes", m.envelopesBefore},
                         {"envelopesAfter", m.envelopesAfter}};
    mesh["deformers"] = ordered_json::array();
    mesh["extraDeformers"] = ordered_json::array();
    // The envelopes are flattened into one array, each entry keeping its envelope's index from 0:
    // "Envelope 2 of" a mesh in the findings is 1 here. An old deformer without a match never had
    // its newName set.
    for (const EnvelopeResult& envelope : m.envelopes) {
      for (const DeformerResult& d : envelope.deformers) {
        mesh["deformers"].push_back({{"envelope", d.envelope},
                                     {"old", d.oldName},
                                     {"new", d.newName},
                                     {"largestWeightDifference", d.largestWeightDifference}});
      }
    }
    for (const EnvelopeResult& envelope : m.envelopes) {
      for (const ExtraDeformerResult& e : envelope.extraDeformers) {
        mesh["extraDeformers"].push_back(
            {{"envelope", e.envelope}, {"name", e.name}, {"largestWeight", e.largestWeight}});
      }
    }
    mesh["rest"] = Moves(m.rest);
    mesh["posed"] = Moves(m.posed);
    mesh["comparedAtBindPose"] = m.comparedAtBind;
    mesh["restAsStood"] = m.comparedAtBind ? Moves(m.restAsStood) : ordered_json(nullptr);
    mesh["posedAsStood"] = m.comparedAtBind ? Moves(m.posedAsStood) : ordered_json(nullptr);
    // posedDeformers is filled even when the posed points pass, restDeformers only when the rest
    // check fails, so an entry in the first does not by itself mean a failure.
    const std::pair<const char*, const std::vector<PosedDeformerResult>*> lists[] = {
        {"posedDeformers", &m.posedDeformers}, {"restDeformers", &m.restDeformers}};
    for (const auto& [key, list] : lists) {
      mesh[key] = ordered_json::array();
      for (const PosedDeformerResult& p : *list) {
        mesh[key].push_back({{"name", p.name},
                             {"cause", p.cause},
                             {"designed", p.designed},
                             {"distance", p.distance}});
      }
    }
    meshes.push_back(mesh);
  }
  ordered_json& clips = doc["clips"] = ordered_json::array();
  for (const ClipCheckResult& c : report.result.clips) {
    ordered_json clip = {
        {"name", c.clip},   {"duration", c.duration}, {"channels", c.channels},
        {"keys", c.keys},   {"times", c.times},       {"largestMove", c.largestMove},
        {"limit", c.limit}, {"mesh", c.mesh},         {"point", c.point},
        {"time", c.time},   {"passed", c.passed}};
    clip["sampled"] = ordered_json::array();
    for (const BakedTarget& b : c.baked) {
      clip["sampled"].push_back({{"target", b.target}, {"keys", b.keys}, {"stray", b.stray}});
    }
    clips.push_back(clip);
  }
  // Under strict, designed notes stay in notes and add one line to fails. With two of them and no
  // other failure, fails has one entry though failedChecks is 0, as DecideVerdict counts before
  // adding that line.
  doc["notes"] = FindingTexts(report.result, Verdict::Note);
  doc["fails"] = FindingTexts(report.result, Verdict::Fail);
  doc["commandSucceeded"] = report.commandSucceeded;
  doc["strict"] = report.strict;
  doc["output"] = report.output.empty() ? ordered_json(nullptr) : ordered_json(report.output);
  doc["kept"] = report.kept;
  doc["exitCode"] = report.exitCode;
  // dump throws on a string that is not valid UTF-8, so names and texts must be UTF-8.
  return doc.dump(2) + "\n";
}

}  // namespace orvane::runner
