// `orvane convert`: a scene or rig file written in another format.
#pragma once

#include <ostream>
#include <string>

#include "runner/cli/CatchLadder.h"

namespace orvane::runner {

// The options of `orvane convert`.
struct ConvertOptions {
  std::string in;      // the scene or rig file
  std::string out;     // the file to write; its extension picks the format
  bool force = false;  // allow out to be in, read-only or hard-linked
};

// Checks out before reading (its place, its format, not in unless force),
// reads in, prints the import report of a rig file, builds the scene in
// the host, writes it to options.out and says so on out. Runs in the catch
// ladder: returns kExitInput with one message on err for bad input
// (nothing written), else kExitOk. Linear in the scene.
int RunConvert(const ConvertOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::runner
