#include "runner/cli/ShowCommand.h"

#include "runner/cli/CatchLadder.h"
#include "runner/cli/SceneFileCopy.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/report/Tree.h"

namespace orvane::runner {

int RunShow(const ShowOptions& options, std::ostream& out, std::ostream& err) {
  return RunCaught(err, [&] {
    if (!options.out.empty()) CheckCopyOutput(options.scene, options.out, options.force);
    LoadSceneFile(options.scene, out);
    out << RenderTree(!options.outline);
    if (!options.out.empty()) WriteFileAtomically(options.out, FormatSceneOutput(options.out));
    return kExitOk;
  });
}

}  // namespace orvane::runner
