/*
 * Converts one scene file in a fixed order: the output path is checked, the input loaded and built
 * in the host, the result written last, so a refusal on the way leaves the output untouched.
 */
#include "runner/cli/ConvertCommand.h"

#include "runner/cli/CatchLadder.h"
#include "runner/cli/SceneFileCopy.h"
#include "runner/common/Files.h"
#include "runner/common/PrintableLines.h"
#include "runner/formats/SceneFiles.h"

namespace orvane::runner {

int RunConvert(const ConvertOptions& options, std::ostream& terminal, std::ostream& err) {
  // Names in the import report are shown escaped.
  PrintableLines out(terminal);
  return RunCaught(err, [&] {
    CheckCopyOutput(options.in, options.out, options.force);
    const SceneRecord source = LoadSceneFile(options.in, out);
    // Needs the loaded record, so it cannot join the check made before reading.
    CheckOutputHolds(options.out, source, options.in);
    WriteFileAtomically(options.out, FormatSceneOutput(options.out, source, source.clips),
                        options.force);
    out << "Wrote " << options.out << ".\n";
    return kExitOk;
  });
}

}  // namespace orvane::runner
