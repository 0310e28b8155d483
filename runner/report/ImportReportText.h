// The import report as text: what an import did to a rig file.
#pragma once

#include <ostream>

#include "runner/formats/rig/ImportReport.h"

namespace orvane::runner {

// Writes "Import of SOURCE (FORMAT):" with the counts, then one line per
// rule that fired, in rule order, each with its events, then the weights'
// totals and the units. Numbers imported through assimp are float32; the
// report says so.
void WriteImportReport(std::ostream& out, const ImportReport& report);

}  // namespace orvane::runner
