#include "runner/cli/SplitCommand.h"

#include <optional>
#include <set>

#include "control/Host.h"
#include "runner/cli/BuiltInScenes.h"
#include "runner/cli/PageRigs.h"
#include "runner/common/Files.h"
#include "runner/common/PrintableLines.h"
#include "runner/formats/SceneFiles.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/record/ClipHost.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/record/SourceFileNames.h"
#include "runner/report/BindCheck.h"
#include "runner/report/ClipCheck.h"
#include "runner/report/HtmlPage.h"
#include "runner/report/ImportCheck.h"
#include "runner/report/ImportReportText.h"
#include "runner/report/ReportChecks.h"
#include "runner/report/ReportJson.h"
#include "runner/report/ReportText.h"
#include "runner/report/SceneCapture.h"
#include "runner/report/SplitItems.h"
#include "runner/report/Svg.h"
#include "runner/report/WeightsCheck.h"

namespace orvane::runner {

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

// Frees the envelopes' weights of record, keeping their deformers.
void ReleaseWeights(SceneRecord& record) {
  for (ObjectRecord& object : record.objects) {
    for (EnvelopeRecord& envelope : object.mesh.envelopes)
      std::vector<double>().swap(envelope.weights);
  }
}

void CheckOutputs(const SplitOptions& options) {
  if (!options.html.empty()) {
    CheckPageOutput(options.html,
                    {&options.scene, &options.out, &options.svg, &options.reportJson});
  }
  for (const std::string* path : {&options.out, &options.svg, &options.reportJson}) {
    if (!path->empty()) CheckOutputPath(*path, options.force);
  }
  if (!options.out.empty() && !options.svg.empty() && SameFile(options.out, options.svg)) {
    throw InputError(Printable(options.svg) + ": the picture and the scene would go to one file");
  }
  if (!options.out.empty()) CheckOutputFormat(options.out);
  // The JSON report takes a file of its own.
  for (const std::string* other : {&options.out, &options.svg}) {
    if (!options.reportJson.empty() && !other->empty() && SameFile(options.reportJson, *other)) {
      throw InputError(Printable(options.reportJson) + ": the JSON report would overwrite " +
                       Printable(*other));
    }
  }
  if (options.scene.empty()) return;
  if (!options.out.empty() && !options.force && SameFile(options.out, options.scene)) {
    throw InputError(options.out +
                     ": refusing to overwrite the scene file (give --force to do so)");
  }
  if (!options.svg.empty() && SameFile(options.svg, options.scene)) {
    throw InputError(options.svg + ": the picture would overwrite the scene file");
  }
  if (!options.reportJson.empty() && SameFile(options.reportJson, options.scene)) {
    throw InputError(options.reportJson + ": the JSON report would overwrite the scene file");
  }
}

}  // namespace

int RunSplit(const SplitOptions& options, std::ostream& terminal, std::ostream& err) {
  // Names in the report are shown escaped, whatever part of it prints them.
  PrintableLines out(terminal);
  return RunCaught(err, [&] {
    CheckOutputs(options);
    const std::string source = options.scene.empty() ? "demo scene (arm)" : options.scene;
    std::optional<SelectionRecord> selection;
    if (!options.selection.Empty()) selection = SelectionFromOptions(options.selection);
    SceneInput input = options.scene.empty()
                           ? SceneInput{ReadSceneJson(BuiltInScene("arm"), source), {}, {}}
                           : ReadSceneInput(options.scene);
    SceneRecord& record = input.record;
    if (selection) record.selection = *selection;
    ResolveFileNames(record, source);
    // The split keeps every envelope, so what the output cannot hold is
    // known now, before anything runs.
    if (!options.out.empty()) CheckOutputHolds(options.out, record, source);
    if (!options.html.empty()) CheckPageHolds(record, source);
    RunReport report;
    report.scene = source;
    report.strict = options.strict;
    report.weights = CheckWeights(record, source, options.normalize);
    for (const WeightsFinding& f : report.weights) out << DescribeFinding(f) << "\n";
    if (!report.weights.empty()) out << "\n";

    BuildHostScene(record, source);
    report.bind = InspectBindPoses();
    // The scene as it stands against the file's own skinning, before the
    // split's checks.
    const std::vector<ImportMeshResult> imported =
        input.rig ? CheckImport(*input.rig, record.file, kFloat32MoveTolerance)
                  : std::vector<ImportMeshResult>{};
    // The rig file's own data is needed by that check alone.
    input.rig.reset();
    // The clips are re-keyed from the scene that the result is compared with;
    // without clips, no mesh is deformed by one.
    const bool clipMeshes = !record.clips.empty();
    const ClipScene clipsAsStood = CaptureClipScene(clipMeshes);
    std::optional<ClipScene> clipsAtBind;
    SceneCapture before = Capture();
    CapturePosed(before);
    std::optional<SceneCapture> atBind;
    std::optional<PageRig> pageBefore, pageAtBind;
    if (!report.bind.away.empty()) {
      // The command starts with ResetActor; the result is compared with the
      // scene put there the same way.
      BuildHostScene(record, source);
      host::RunScript("ResetActor");
      clipsAtBind = CaptureClipScene(clipMeshes);
      atBind = Capture();
      if (!options.html.empty())
        pageAtBind = PageRigOfHostScene("before the split", *atBind, {}, {}, record.clips);
      CapturePosed(*atBind);
    }

    BuildHostScene(record, source);
    // The scene is built for the last time: the host holds the weights now.
    ReleaseWeights(record);
    if (!options.html.empty()) {
      pageBefore = PageRigOfHostScene("before the split", before, {}, {}, record.clips);
    }
    report.items = DescribeSelection(record.selection);
    host::Plugin plugin(ModulePath(options.module));
    XSI::CStatus status = plugin.Run("Orvane");
    report.commandSucceeded = status.Succeeded();

    if (input.import) WriteImportReport(out, *input.import);
    out << DescribeImportCheck(imported);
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
    report.splits = FindOutcomes(report.items);
    WriteItemsText(out, report.items, report.splits);

    // A run that splits nothing puts every deformer back where it stood:
    // the result is then compared with the scene as it stood. In a run that
    // split some bones and undid others, each undone split's meshes are
    // compared with the scene as it stood (CheckSplit).
    if (atBind && report.splits == 0 && !InspectBindPoses().away.empty()) atBind.reset();
    SceneCapture after = Capture();
    // The clips were made on the scene as it stood and play on it; the
    // offsets to the result are taken in the pose it was compared in.
    const RekeyedClips clips =
        RekeyOntoHost(record.clips, clipsAsStood.nodes, DriversByName(clipsAsStood.nodes),
                      atBind ? &clipsAtBind->nodes : nullptr);
    const ClipScene clipsAfter = CaptureClipScene(clipMeshes);
    std::optional<SceneRecord> savedRecord;
    if (!options.out.empty()) savedRecord = RecordSceneOutput(record, clips.clips);
    std::optional<PageRig> pageAfter;
    if (!options.html.empty()) {
      std::set<std::string> newChains, splitBones;
      for (const ItemOutcome& item : report.items) {
        if (!item.split) continue;
        newChains.insert({item.upper, item.lower});
        splitBones.insert(item.name);
      }
      pageAfter = PageRigOfHostScene("after the split", after, newChains, splitBones, clips.clips);
      // The split bones keep their names: marked by the same nodes before.
      if (pageBefore) pageBefore->splitBones = pageAfter->splitBones;
      if (pageAtBind) pageAtBind->splitBones = pageAfter->splitBones;
    }
    CapturePosed(after);
    // What follows reads the captures alone: the host's scene is freed
    // before the output is formatted.
    host::ResetScene();
    const std::string saved =
        savedRecord ? FormatSceneOutput(options.out, std::move(*savedRecord)) : std::string();

    report.result = CheckSplit({before, atBind ? &*atBind : nullptr, after, report.bind,
                                input.import ? kFloat32MoveTolerance : kMoveTolerance});
    report.result.clips = CheckClips(clipsAsStood, record.clips, clipsAfter, clips,
                                     input.import ? kFloat32MoveTolerance : kMoveTolerance);
    report.result.clipFindings = ClipFindings(report.result.clips);
    DecideVerdict(report.result, report.commandSucceeded, options.strict);
    // A mesh the built scene does not deform as the file does is a failed
    // check, and the verdict counts it.
    size_t importFailures = 0;
    for (const ImportMeshResult& m : imported) importFailures += m.failed ? 1 : 0;
    report.result.failedChecks += importFailures;
    const bool passed = report.result.passed && importFailures == 0;
    WriteReportText(out, report.result);
    WriteVerdictText(out, report.result);
    report.exitCode = passed ? kExitOk : kExitFailed;
    if (!options.svg.empty()) {
      WriteFileAtomically(options.svg, RenderSvg(before, after), options.force);
      out << "Wrote the picture to " << options.svg << ".\n";
    }
    if (!options.out.empty()) {
      if (passed || options.keep) {
        WriteFileAtomically(options.out, saved, options.force);
        report.output = options.out;
        report.kept = !passed;
        out << "Wrote the resulting scene to " << options.out
            << (passed ? "" : ", although the split did not pass its checks (--keep)") << ".\n";
      } else {
        out << "Did not write " << options.out
            << ": the split did not pass its checks (--keep writes it anyway).\n";
      }
    }
    if (!options.reportJson.empty()) {
      WriteFileAtomically(options.reportJson, FormatReportJson(report), options.force);
      out << "Wrote the report to " << options.reportJson << ".\n";
    }
    if (!options.html.empty()) {
      PageInput page{source, {}, &report, input.import ? kFloat32MoveTolerance : kMoveTolerance};
      page.rigs.push_back(atBind ? *pageAtBind : *pageBefore);
      page.rigs.push_back(*pageAfter);
      WriteFileAtomically(options.html, RenderHtmlPage(page));
      out << "Wrote the page to " << options.html << ".\n";
    }
    return passed ? kExitOk : kExitFailed;
  });
}

}  // namespace orvane::runner
