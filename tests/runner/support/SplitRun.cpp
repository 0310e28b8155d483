/*
 * Calls RunSplit in the test's own process, with string streams in place of the standard ones, and
 * returns its exit code and both texts.
 */
#include "tests/runner/support/SplitRun.h"

#include <sstream>

#include "runner/cli/SplitCommand.h"

namespace orvane::runner {

SplitRun RunSplitOf(const std::string& scene, const std::string& out, const std::string& select) {
  SplitOptions options;
  options.scene = scene;
  // An empty select must leave the list empty, not add a nameless node.
  if (!select.empty()) options.selection.nodes.push_back(select);
  options.out = out;
  options.module = ORVANE_MODULE_PATH;
  std::ostringstream report, errors;
  SplitRun run;
  run.code = RunSplit(options, report, errors);
  run.report = report.str();
  run.errors = errors.str();
  return run;
}

}  // namespace orvane::runner
