// `orvane show`: the tree of a scene or rig file.
#pragma once

#include <ostream>
#include <string>

#include "runner/cli/CatchLadder.h"

namespace orvane::runner {

// The options of `orvane show`.
struct ShowOptions {
  std::string scene;     // the scene or rig file
  bool outline = false;  // names and kinds only, no numbers
  std::string out;       // also write the scene here; empty: not written
  bool force = false;    // allow out to be the scene file, read-only or hard-linked
  std::string html;      // the page of the scene; empty: not written
};

// Checks out before reading (its place, its format, not the scene file
// unless force), reads the scene, prints the import report of a rig file,
// builds the scene in the host and prints its tree to out; with
// options.out also writes the scene in the format its extension names, and
// with options.html the page of the scene alone (refused before anything
// is read in a build without the page, or when it would overwrite the
// scene or out).
// Runs in the catch ladder: returns kExitInput with one message on err for
// bad input (nothing written), else kExitOk. Linear in the scene.
int RunShow(const ShowOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::runner
