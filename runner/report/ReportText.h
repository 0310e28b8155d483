// The split report as text, as `orvane split` prints it: a view of a
// ReportResult that decides nothing.
#pragma once

#include <ostream>

#include "runner/report/ReportResult.h"

namespace orvane::runner {

// "Selected items:", a line per item (a bone below a branch item indented
// under it) with what became of it, and the number of splits.
void WriteItemsText(std::ostream& out, const std::vector<ItemOutcome>& items, size_t splits);

// Writes both trees, the scene's findings, then per mesh a heading ("Envelope
// of S: 8 points", "2 envelopes of S: 8 points") and its lines (its
// envelopes' first), each indented, a NOTE or FAIL marked so, and the run's
// findings ("FAIL: the Orvane command reported failure ...").
void WriteReportText(std::ostream& out, const ReportResult& result);

// The closing lines: the verdict, the strict FAIL, and the rule of NOTE
// and FAIL.
void WriteVerdictText(std::ostream& out, const ReportResult& result);

}  // namespace orvane::runner
