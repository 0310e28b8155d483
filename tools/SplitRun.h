// `orvane split`: one run of the module's command on a scene, with the
// report, the picture and the saved result.
#pragma once

#include <ostream>
#include <string>

#include "tools/SceneSelection.h"

namespace orvane::tools {

// The options of `orvane split`.
struct SplitOptions {
  std::string scene;           // empty: the built-in demo scene
  SelectionOptions selection;  // when not empty, replaces the scene's selection
  std::string out;             // the resulting scene file; empty: not written
  std::string svg;             // the picture; empty: not drawn
  std::string module;          // the path of Orvane.so
  bool trace = false;          // print the host journal
  bool force = false;          // allow out to be the scene file
};

// Exit codes of the runner.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command failed or a check did not pass
inline constexpr int kExitInput = 2;   // bad input: nothing was run or written

// Reads the scene once into a record (the selection options replacing its
// selection), builds it, captures it (also in the test pose), builds it
// again, runs the command "Orvane" through the plug-in loader, prints the host log
// (and the journal with trace) and the report to out, and writes the
// picture and, when every check passed, the resulting scene. Returns
// kExitInput with one message on err for bad input (nothing written),
// kExitFailed when the command failed or a check did not pass (the picture
// is written, the scene is not), else kExitOk.
int RunSplit(const SplitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orvane::tools
