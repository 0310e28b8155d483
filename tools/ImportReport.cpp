/*
 * Gathers what an import did as events and prints them as a text summary. Note appends events in
 * the order they happen; WriteImportReport prints the totals, then the events grouped by rule,
 * then the state of the weights. The rule table supplies both the printed names and the order of
 * the groups.
 */
#include "tools/ImportReport.h"

#include <cstdio>

#include "tools/Report.h"

namespace orvane::tools {

namespace {

// clang-format off
struct RuleRow { ImportRule rule; const char* name; };
// A new ImportRule needs a row here: without one RuleName gives "?" and WriteImportReport prints
// none of its events, since it walks this table.
constexpr RuleRow kRules[] = {
  // rule                          name in the report
  {ImportRule::kBindPose,          "bind pose"},
  {ImportRule::kPosedFile,         "posed file"},
  {ImportRule::kTreeToChains,      "tree to chains"},
  {ImportRule::kNonJointAncestor,  "non-joint node"},
  {ImportRule::kZeroLengthLink,    "zero-length link"},
  {ImportRule::kLoneJoint,         "lone joint"},
  {ImportRule::kBoneOutsideTree,   "bone outside the tree"},
  {ImportRule::kLeafWeights,       "leaf joint weights"},
  {ImportRule::kRename,            "rename"},
  {ImportRule::kWeightsNormalised, "weights normalised"},
  {ImportRule::kUnweightedPoints,  "points without weights"},
  {ImportRule::kSkippedFaces,      "faces left out"},
  {ImportRule::kUnitsAndAxes,      "units and axes"},
};
// clang-format on

std::string Figure(double value) {
  // Seven significant digits are about what a float32 holds, so 0.1f widened to double prints as
  // 0.1; small values turn to exponents, as 0.00001 to 1e-05. The longest such text fits well
  // within 32 characters.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

}  // namespace

const char* RuleName(ImportRule rule) {
  for (const RuleRow& row : kRules) {
    if (row.rule == rule) return row.name;
  }
  return "?";
}

void Note(ImportReport& report, ImportRule rule, std::string detail) {
  report.events.push_back(ImportEvent{rule, std::move(detail)});
}

void WriteImportReport(std::ostream& out, const ImportReport& report) {
  out << "Import of " << report.source;
  if (!report.format.empty()) out << " (" << report.format << ")";
  out << ": " << report.joints << " joints, " << report.chains << " chains, " << report.nulls
      << " nulls, " << report.meshes << " meshes, " << report.points << " points\n";
  out << "  numbers are float32 (as assimp reads them): deformed points are judged within "
      << Figure(kFloat32MoveTolerance) << " of each mesh's size, weights exactly\n";
  // Goes through all events once per rule, which groups them while keeping their order within a
  // rule. The heading waits for the first match, so a rule without events leaves no trace.
  for (const RuleRow& row : kRules) {
    bool first = true;
    for (const ImportEvent& e : report.events) {
      if (e.rule != row.rule) continue;
      if (first) out << "  rule " << row.name << ":\n";
      first = false;
      out << "    " << e.detail << "\n";
    }
  }
  // The lowest and highest totals are printed only when some point was off.
  if (report.pointsOff) {
    out << "  weights: " << report.pointsOff << " points did not sum to 1 (totals from "
        << Figure(report.lowestTotal) << " to " << Figure(report.highestTotal)
        << "), scaled to 100\n";
  } else {
    out << "  weights: every point summed to 1\n";
  }
  if (report.pointsUnweighted) {
    out << "  weights: " << report.pointsUnweighted
        << " points had none and went to their nearest deformer\n";
  }
  out << "\n";
}

}  // namespace orvane::tools
