/*
 * Runs a convert by a direct call, with its report and errors caught in string streams; the exit
 * code and the errors are handed back.
 */
#include "tests/runner/support/ConvertRun.h"

#include <filesystem>
#include <sstream>

#include "runner/cli/ConvertCommand.h"

namespace orvane::runner {

ConvertRun RunConvertOf(const std::string& in, const std::string& out) {
  std::filesystem::remove(out);
  ConvertOptions options;
  options.in = in;
  options.out = out;
  std::ostringstream report, errors;
  ConvertRun run;
  run.code = RunConvert(options, report, errors);
  run.errors = errors.str();
  return run;
}

}  // namespace orvane::runner
