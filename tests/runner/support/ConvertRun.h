// One run of the runner's convert as the `orvane convert` command runs it,
// with what it printed kept for the test's checks.
#pragma once

#include <string>

namespace orvane::runner {

// The exit code of a convert and its errors (standard error).
struct ConvertRun {
  int code = -1;
  std::string errors;
};

// Removes out, so that a file an earlier case wrote is not taken for this
// run's, then runs RunConvert from in to out with every other option at its
// default. Costs one convert.
ConvertRun RunConvertOf(const std::string& in, const std::string& out);

}  // namespace orvane::runner
