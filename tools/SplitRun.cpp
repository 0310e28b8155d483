/*
 * Runs the command on a scene and compares the scene before and after. The scene is built twice
 * from one record: the first build is captured as it stands and in the test pose, the second is
 * handed to the command and then captured likewise. The output paths are checked before the scene
 * is read, and the files are written after the report. An InputError or host::Error ends the run
 * with the exit code for bad input.
 */
#include "tools/SplitRun.h"

#include <optional>

#include "control/Host.h"
#include "tools/DemoScene.h"
#include "tools/Files.h"
#include "tools/Report.h"
#include "tools/SceneBuild.h"
#include "tools/SceneCapture.h"
#include "tools/SceneFile.h"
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
  if (!options.out.empty()) CheckOutputPath(options.out);
  if (!options.svg.empty()) CheckOutputPath(options.svg);
  if (!options.out.empty() && !options.svg.empty() && SameFile(options.out, options.svg)) {
    throw InputError(Printable(options.svg) + ": the picture and the scene would go to one file");
  }
  // The built-in scene has no file that an output could overwrite.
  if (options.scene.empty()) return;
  if (!options.out.empty() && !options.force && SameFile(options.out, options.scene)) {
    throw InputError(options.out +
                     ": refusing to overwrite the scene file (give --force to do so)");
  }
  // The force option plays no part here: it lifts the check for the scene output alone.
  if (!options.svg.empty() && SameFile(options.svg, options.scene)) {
    throw InputError(options.svg + ": the picture would overwrite the scene file");
  }
}

}  // namespace

int RunSplit(const SplitOptions& options, std::ostream& out, std::ostream& err) {
  try {
    CheckOutputs(options);
    const std::string source = options.scene.empty() ? "demo scene (arm)" : options.scene;
    Json doc = options.scene.empty() ? BuiltInScene("arm")
                                     : ParseJson(ReadTextFile(options.scene), options.scene);
    std::optional<SelectionRecord> selection;
    if (!options.selection.Empty()) selection = SelectionFromOptions(options.selection);
    SceneRecord record = ReadSceneJson(doc, source);
    // Replaces the whole selection value, filter included, before the first build, so both builds
    // carry the same one.
    if (selection) record.selection = *selection;

    BuildScene(record, source);
    SceneCapture before = Capture();
    CapturePosed(before);

    // Posing bends the chains and mutes their IK, and ApplyTestPose undoes neither, so the command
    // gets a fresh build.
    BuildScene(record, source);
    host::Plugin plugin(ModulePath(options.module));
    XSI::CStatus status = plugin.Run("Orvane");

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
    // Taken before the posed capture, or the file would hold the bent chains; the text waits in
    // memory until the checks have passed.
    const std::string saved = options.out.empty() ? std::string() : FormatJson(SaveScene());
    CapturePosed(after);

    bool passed = WriteReport(out, before, after);
    // A failure reported by the command fails the run even when the report found nothing wrong.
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
    err << "orvane: " << Printable(e.what()) << "\n";
  } catch (const host::Error& e) {
    err << "orvane: " << Printable(e.what()) << "\n";
  }
  // Reached from the two handlers above; other exceptions pass on to the caller.
  return kExitInput;
}

}  // namespace orvane::tools
