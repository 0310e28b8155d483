// One run of the runner's split as the `orvane` command runs it, through
// the built module, with what it printed kept for the test's checks.
#pragma once

#include <string>

namespace orvane::runner {

// The exit code of a run with its report (what went to standard output)
// and its errors (standard error).
struct SplitRun {
  int code = -1;
  std::string report;
  std::string errors;
};

// Runs RunSplit on scene (a scene file or a rig file) with the module
// built beside the tests: splits after select ("" for none: the command
// runs on nothing selected) and writes out ("" for no output). Every other
// option keeps its default. Costs one split.
SplitRun RunSplitOf(const std::string& scene, const std::string& out,
                    const std::string& select = "");

}  // namespace orvane::runner
