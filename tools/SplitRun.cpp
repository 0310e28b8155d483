#include "tools/SplitRun.h"

#include <optional>

#include "control/Host.h"
#include "tools/DemoScene.h"
#include "tools/Files.h"
#include "tools/ImportReport.h"
#include "tools/Report.h"
#include "tools/SceneBuild.h"
#include "tools/SceneCapture.h"
#include "tools/SceneFile.h"
#include "tools/SceneInput.h"
#include "tools/SceneJsonRead.h"
#include "tools/Svg.h"

namespace orvane::tools {

namespace {

const char* Severity(int severity) {
  switch (severity) {
    case XSI::siFatalMsg:
      return "FATAL";
    case XSI::siErrorMsg:
      return "ERROR";
    case XSI::siWarningMsg:
      return "WARNING";
    case XSI::siInfoMsg:
      return "INFO";
    default:
      return "VERBOSE";
  }
}

void CheckOutputs(const SplitOptions& options) {
  if (!options.out.empty()) CheckOutputFormat(options.out);
  if (options.scene.empty()) return;
  if (!options.out.empty() && !options.force && SameFile(options.out, options.scene)) {
    throw InputError(options.out +
                     ": refusing to overwrite the scene file (give --force to do so)");
  }
  if (!options.svg.empty() && SameFile(options.svg, options.scene)) {
    throw InputError(options.svg + ": the picture would overwrite the scene file");
  }
}

}  // namespace

int RunSplit(const SplitOptions& options, std::ostream& out, std::ostream& err) {
  try {
    CheckOutputs(options);
    const std::string source = options.scene.empty() ? "demo scene (arm)" : options.scene;
    std::optional<SelectionRecord> selection;
    if (!options.selection.Empty()) selection = SelectionFromOptions(options.selection);
    SceneInput input = options.scene.empty()
                           ? SceneInput{ReadSceneJson(BuiltInScene("arm"), source), {}}
                           : ReadSceneInput(options.scene);
    SceneRecord& record = input.record;
    if (selection) record.selection = *selection;

    BuildScene(record, source);
    SceneCapture before = Capture();
    CapturePosed(before);

    BuildScene(record, source);
    host::Plugin plugin(options.module);
    XSI::CStatus status = plugin.Run("Orvane");

    if (input.import) WriteImportReport(out, *input.import);
    out << "Host log:\n";
    if (host::Log().empty()) out << "  (empty)\n";
    for (const host::LogEntry& entry : host::Log()) {
      out << "  " << Severity(entry.severity) << ": " << entry.message << "\n";
    }
    if (options.trace) {
      out << "Host journal:\n";
      for (const std::string& line : host::Journal()) out << "  " << line << "\n";
    }
    out << "\n";

    SceneCapture after = Capture();
    const std::string saved = options.out.empty() ? std::string() : FormatSceneOutput(options.out);
    CapturePosed(after);

    bool passed =
        WriteReport(out, before, after, input.import ? kFloat32MoveTolerance : kMoveTolerance);
    if (!status.Succeeded()) {
      out << "FAIL: the Orvane command reported failure (see the host log above).\n";
      passed = false;
    }
    if (!options.svg.empty()) {
      WriteFileAtomically(options.svg, RenderSvg(before, after));
      out << "Wrote the picture to " << options.svg << ".\n";
    }
    if (!options.out.empty()) {
      if (passed) {
        WriteFileAtomically(options.out, saved);
        out << "Wrote the resulting scene to " << options.out << ".\n";
      } else {
        out << "Did not write " << options.out << ": the split did not pass its checks.\n";
      }
    }
    return passed ? kExitOk : kExitFailed;
  } catch (const InputError& e) {
    err << "orvane: " << e.what() << "\n";
  } catch (const host::Error& e) {
    err << "orvane: " << e.what() << "\n";
  }
  return kExitInput;
}

}  // namespace orvane::tools
