// The orvane command line: the options of `split`, `show`, `convert` and
// `demo`, their help, and the dispatch to the command given.
#pragma once

#include <string>

namespace orvane::runner {

// Parses argv (exactly one command and its options; the help texts name the
// formats and built-in scenes from their tables), runs the command with
// std::cout and std::cerr, and returns its exit code. --help prints the help
// and returns 0; an option that does not parse prints CLI11's message and
// returns kExitInput. module is the default of split's --module (the
// ORVANE_MODULE environment variable overrides it).
int RunCommandLine(int argc, char** argv, const std::string& module);

}  // namespace orvane::runner
