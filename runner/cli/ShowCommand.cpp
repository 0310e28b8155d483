#include "runner/cli/ShowCommand.h"

#include "runner/cli/CatchLadder.h"
#include "runner/cli/PageRigs.h"
#include "runner/cli/SceneFileCopy.h"
#include "runner/common/Files.h"
#include "runner/common/PrintableLines.h"
#include "runner/formats/SceneFiles.h"
#include "runner/report/ClipList.h"
#include "runner/report/ReportChecks.h"
#include "runner/report/SceneCapture.h"
#include "runner/report/Tree.h"

namespace orvane::runner {

int RunShow(const ShowOptions& options, std::ostream& terminal, std::ostream& err) {
  // Names in the tree and the import report are shown escaped.
  PrintableLines out(terminal);
  return RunCaught(err, [&] {
    if (!options.out.empty()) CheckCopyOutput(options.scene, options.out, options.force);
    if (!options.html.empty()) CheckPageOutput(options.html, {&options.scene, &options.out});
    const SceneRecord source = LoadSceneFile(options.scene, out);
    if (!options.out.empty()) CheckOutputHolds(options.out, source, options.scene);
    out << RenderTree(!options.outline) << DescribeClips(source.clips);
    // The page is made first: a scene it cannot show leaves out unwritten.
    std::string page;
    if (!options.html.empty()) {
      // One rig: no figure to judge, the tolerance is only shown.
      PageInput input{options.scene, {}, nullptr, kMoveTolerance};
      input.rigs.push_back(PageRigOfHostScene(options.scene, Capture(), {}, {}, source.clips));
      page = RenderHtmlPage(input);
    }
    if (!options.out.empty())
      WriteFileAtomically(options.out, FormatSceneOutput(options.out, source, source.clips),
                          options.force);
    if (!options.html.empty()) {
      WriteFileAtomically(options.html, page);
      out << "Wrote the page to " << options.html << ".\n";
    }
    return kExitOk;
  });
}

}  // namespace orvane::runner
