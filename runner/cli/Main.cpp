// The orvane runner: the command line, with the module built beside it as
// the default of --module.
#include "runner/cli/CommandLine.h"

int main(int argc, char** argv) {
  return orvane::runner::RunCommandLine(argc, argv, ORVANE_MODULE_PATH);
}
