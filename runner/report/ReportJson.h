// The split report as JSON for scripts (documented in docs/report-format.md).
#pragma once

#include <string>
#include <vector>

#include "runner/report/BindCheck.h"
#include "runner/report/Report.h"
#include "runner/report/SplitItems.h"
#include "runner/report/WeightsCheck.h"

namespace orvane::runner {

// Everything one `orvane split` run reports.
struct RunReport {
  std::string scene;  // the scene file, or "demo scene (arm)"
  std::vector<ItemOutcome> items;
  size_t splits = 0;
  std::vector<WeightsFinding> weights;
  BindState bind;
  ReportResult result;
  bool commandSucceeded = true;
  bool strict = false;
  std::string output;  // the scene written, "" when none
  bool kept = false;   // written with --keep although a check failed
  int exitCode = 0;
};

// The report as formatted JSON text, ending with a line break.
std::string FormatReportJson(const RunReport& report);

}  // namespace orvane::runner
