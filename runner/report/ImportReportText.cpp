/*
 * Prints an import's counts, its events grouped by rule and its weight totals as indented text on
 * the caller's stream, reading the report without changing it.
 */
#include "runner/report/ImportReportText.h"

#include <cstdio>
#include <string>

#include "runner/common/MessageText.h"
#include "runner/report/ReportChecks.h"

namespace orvane::runner {

namespace {

// Seven significant digits, about what a float32 holds: 1e-6 prints as 1e-06, and a total of
// 0.99999999 as 1.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

}  // namespace

void WriteImportReport(std::ostream& out, const ImportReport& report) {
  out << "Import of " << report.source;
  if (!report.format.empty()) out << " (" << report.format << ")";
  out << ": " << Plural(report.joints, "joint") << ", " << Plural(report.chains, "chain") << ", "
      << Plural(report.nulls, "null") << ", " << report.meshes
      << (report.meshes == 1 ? " mesh, " : " meshes, ") << Plural(report.points, "point") << "\n";
  out << "  numbers are float32 (as assimp reads them): deformed points are judged within "
      << Figure(kFloat32MoveTolerance) << " of each mesh's size, weights exactly\n";
  // One pass over the events per rule, so the output follows rule order while events of one rule
  // keep their recorded order; the heading waits for the first match, so a rule without events
  // prints nothing.
  for (ImportRule rule : ImportRulesInOrder()) {
    bool first = true;
    for (const ImportEvent& e : report.events) {
      if (e.rule != rule) continue;
      if (first) out << "  rule " << RuleName(rule) << ":\n";
      first = false;
      out << "    " << e.detail << "\n";
    }
  }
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

}  // namespace orvane::runner
