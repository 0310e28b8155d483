/*
 * Collects the texts of one verdict into a flat list, in report order. DecideVerdict counts its
 * failures from this list and FormatReportJson prints it, so a findings list not added here would
 * be missing from both.
 */
#include "runner/report/ReportResult.h"

namespace orvane::runner {

namespace {

void AddTexts(const std::vector<Finding>& findings, Verdict verdict,
              std::vector<std::string>& texts) {
  for (const Finding& f : findings) {
    if (f.verdict == verdict) texts.push_back(f.text);
  }
}

}  // namespace

std::vector<std::string> FindingTexts(const ReportResult& result, Verdict verdict) {
  std::vector<std::string> texts;
  AddTexts(result.sceneFindings, verdict, texts);
  for (const MeshResult& mesh : result.meshes) {
    // Envelope lines go before the mesh's own.
    for (const EnvelopeResult& envelope : mesh.envelopes)
      AddTexts(envelope.findings, verdict, texts);
    AddTexts(mesh.findings, verdict, texts);
  }
  AddTexts(result.clipFindings, verdict, texts);
  AddTexts(result.runFindings, verdict, texts);
  AddTexts(result.strictFindings, verdict, texts);
  return texts;
}

}  // namespace orvane::runner
