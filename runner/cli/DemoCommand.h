// `orvane demo`: a built-in scene, printed or written.
#pragma once

#include <ostream>
#include <string>

#include "runner/cli/CatchLadder.h"

namespace orvane::runner {

// The options of `orvane demo`.
struct DemoOptions {
  std::string name = "arm";  // one of BuiltInSceneNames()
  std::string out;           // write the scene here; empty: print it
};

// Writes the scene file of the built-in scene options.name to options.out,
// or prints it to out. Runs in the catch ladder: returns kExitInput with one
// message on err for an unknown name or a file that cannot be written,
// else kExitOk.
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::runner
