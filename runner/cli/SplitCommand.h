// `orvane split`: one run of the module's command on a scene, with the
// report, the picture and the saved result.
#pragma once

#include <ostream>
#include <string>

#include "runner/cli/CatchLadder.h"
#include "runner/record/SceneSelection.h"

namespace orvane::runner {

// The options of `orvane split`.
struct SplitOptions {
  std::string scene;           // empty: the built-in demo scene
  SelectionOptions selection;  // when not empty, replaces the scene's selection
  std::string out;             // the resulting scene file; empty: not written
  std::string svg;             // the picture; empty: not drawn
  std::string module;          // the path of Orvane.so
  bool trace = false;          // print the host journal
  bool force = false;          // allow an output to be the scene file, read-only or hard-linked
  bool strict = false;         // the command's designed effector NOTEs fail the run
  bool keep = false;           // write out even when a check failed
  bool normalize = false;      // rescale weight rows to 100 on load
  std::string reportJson;      // the report as JSON; empty: not written
  std::string html;            // the page of before and after; empty: not written
};

// Reads the scene once into a record (the selection options replacing its
// selection), checks its weights (rescaling them with normalize), builds
// it, captures it (also in the test pose), and when its deformers stand
// away from their bind poses builds and captures it again put at its bind
// pose. Then builds it once more, runs the command "Orvane" through the
// plug-in loader, and prints the weights warnings, the host log (and the
// journal with trace), what happened to each selected item, the report and
// its verdict to out. Writes the picture, the JSON report, and the
// resulting scene when every check passed (or with keep). Runs in the
// catch ladder: returns kExitInput with one message on err for bad input
// (nothing written),
// kExitFailed when the command failed or a check did not pass (or, with
// strict, a designed difference was noted), else kExitOk.
int RunSplit(const SplitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::runner
