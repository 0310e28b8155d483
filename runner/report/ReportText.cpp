/*
 * Turns the finished results into lines on the caller's stream, changing neither the results nor
 * any state of its own. The findings keep the order their vectors hold them in, and only their
 * mark and indent are added here. The verdict part reads failedChecks and strictFindings, so
 * DecideVerdict must have run before it.
 */
#include "runner/report/ReportText.h"

#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// Without a default case, a compiler that warns about unhandled enumerators can point here when
// Verdict grows.
const char* Mark(Verdict verdict) {
  switch (verdict) {
    case Verdict::Note:
      return "NOTE: ";
    case Verdict::Fail:
      return "FAIL: ";
    case Verdict::Pass:
      break;
  }
  return "";
}

void WriteLines(std::ostream& out, const std::vector<Finding>& findings) {
  for (const Finding& f : findings) out << "  " << Mark(f.verdict) << f.text << "\n";
}

}  // namespace

void WriteItemsText(std::ostream& out, const std::vector<ItemOutcome>& items, size_t splits) {
  out << "Selected items:\n";
  if (items.empty()) out << "  (none)\n";
  for (const ItemOutcome& item : items) {
    out << (item.selectedAs == "inBranch" ? "    " : "  ") << item.name << ": " << item.text
        << "\n";
  }
  out << "Splits: " << splits << (splits ? "" : " (nothing was split)") << "\n\n";
}

void WriteReportText(std::ostream& out, const ReportResult& result) {
  out << "Before the split:\n"
      << result.treeBefore << "\nAfter the split:\n"
      << result.treeAfter << "\n";
  for (const Finding& f : result.sceneFindings) out << Mark(f.verdict) << f.text << "\n";
  if (!result.sceneFindings.empty()) out << "\n";
  for (const MeshResult& mesh : result.meshes) {
    // The count is from before the split, so an envelope lost or added does not change the
    // heading; zero envelopes take the plural form.
    if (mesh.envelopesBefore == 1) {
      out << EnvelopeName(0, 1, mesh.name) << ": " << mesh.points << " points\n";
    } else {
      out << mesh.envelopesBefore << " envelopes of " << mesh.name << ": " << mesh.points
          << " points\n";
    }
    for (const EnvelopeResult& envelope : mesh.envelopes) WriteLines(out, envelope.findings);
    WriteLines(out, mesh.findings);
    out << "\n";
  }
  if (result.meshes.empty()) out << "No enveloped mesh: no weights to check.\n";
  for (const Finding& f : result.clipFindings) {
    // Only a NOTE or FAIL is indented; a passing clip line stands at the margin.
    out << (f.verdict == Verdict::Pass ? "" : "  ") << Mark(f.verdict) << f.text << "\n";
  }
  if (!result.clipFindings.empty()) out << "\n";
  // The full stop is added here, so the text of a run finding must come without one.
  for (const Finding& f : result.runFindings) out << Mark(f.verdict) << f.text << ".\n";
}

void WriteVerdictText(std::ostream& out, const ReportResult& result) {
  if (result.failedChecks) {
    out << "FAIL: " << Plural(result.failedChecks, "check") << " failed.\n";
  } else {
    // This branch is also taken when only strictFindings holds a FAIL, since failedChecks leaves
    // those out.
    const bool noted = !FindingTexts(result, Verdict::Note).empty();
    out << "All checks passed: every weight carried over exactly, no deformed point moved"
        << (noted ? " except as the NOTE lines say.\n" : ".\n");
  }
  for (const Finding& f : result.strictFindings) out << Mark(f.verdict) << f.text << ".\n";
  out << "(A failed check is a fault and exits 1; so is a split the command refused or undid, "
         "whose meshes are compared with the scene as it stood. A NOTE is a difference the "
         "command makes by design (an effector re-hung under its last bone) or a rig put back at "
         "its bind pose; it exits 0, and --strict makes the effector NOTEs exit 1.)\n";
}

}  // namespace orvane::runner
