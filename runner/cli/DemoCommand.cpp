/*
 * Formats a built-in scene as JSON before choosing where it goes, so an unknown name fails before
 * a file is touched.
 */
#include "runner/cli/DemoCommand.h"

#include "runner/cli/BuiltInScenes.h"
#include "runner/cli/CatchLadder.h"
#include "runner/common/Files.h"

namespace orvane::runner {

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  return RunCaught(err, [&] {
    const std::string text = FormatJson(BuiltInScene(options.name));
    if (options.out.empty()) {
      out << text;
    } else {
      // Stays JSON whatever extension the path has.
      WriteFileAtomically(options.out, text);
    }
    return kExitOk;
  });
}

}  // namespace orvane::runner
