// The split report as JSON for scripts (documented in docs/report-format.md):
// a view of a RunReport that decides nothing.
#pragma once

#include <string>

#include "runner/report/ReportResult.h"

namespace orvane::runner {

// The version of the JSON report's format, its "orvaneReport".
inline constexpr int kReportFormatVersion = 1;

// The report as formatted JSON text, ending with a line break.
std::string FormatReportJson(const RunReport& report);

}  // namespace orvane::runner
