// What the split report found, as plain data: the checks fill it (see
// ReportChecks.h) and print nothing; the text report (ReportText.h), the JSON
// report (ReportJson.h) and the page are views of it.
//
// A new check puts its figures in a struct of its own, as a member of the
// part it checks (ReportResult for the scene, MeshResult for a mesh,
// EnvelopeResult for an envelope), and its lines as Findings in that part's
// findings, in the order the text report shows them. The views then show its
// lines, count its FAILs in the verdict and list its NOTEs and FAILs in the
// JSON report without knowing the check.
#pragma once

#include <string>
#include <vector>

#include "runner/report/BindCheck.h"
#include "runner/report/ClipCheck.h"
#include "runner/report/SplitItems.h"
#include "runner/report/WeightsCheck.h"

namespace orvane::runner {

// What one line of the report says of what it checked.
enum class Verdict {
  Pass,  // as it should be
  Note,  // a difference that is not a fault: the run still passes
  Fail,  // a fault: the run fails (exit 1)
};

// One line of the report: its verdict and its sentence, without the
// "NOTE: " or "FAIL: " that the text report puts before it.
struct Finding {
  Verdict verdict = Verdict::Pass;
  std::string text;
};

// One old deformer and the new one of the same full name in the envelope
// of the same place.
struct DeformerResult {
  size_t envelope = 0;             // from 0, in the order of application
  std::string oldName, newName;    // newName empty: none took its place
  std::string oldChain, newChain;  // the chain root of each, "" for other objects
  double largestWeightDifference = 0.0;
  Verdict verdict = Verdict::Pass;
};

// A new deformer that took no old one's place.
struct ExtraDeformerResult {
  size_t envelope = 0;  // from 0, in the order of application
  std::string name;
  std::string chain;  // its chain root, "" for other objects
  double largestWeight = 0.0;
  Verdict verdict = Verdict::Pass;
};

// A deformer that stands differently in the test pose (or at rest) after
// the split.
struct PosedDeformerResult {
  std::string name;
  std::string cause;      // "E now hangs under B3, before under R", ...
  bool designed = false;  // only the command's effector re-parenting
  double distance = 0.0;  // between the two posed origins
};

// How far the deformed points moved between two captures.
struct MoveResult {
  double largestMove = 0.0;
  double limit = 0.0;
  size_t movingPoints = 0;  // points that moved by more than limit
  Verdict verdict = Verdict::Pass;
};

// One envelope of a mesh, matched with the envelope of the same place
// after the split.
struct EnvelopeResult {
  size_t index = 0;  // from 0, in the order of application
  std::vector<DeformerResult> deformers;
  std::vector<ExtraDeformerResult> extraDeformers;
  std::vector<Finding> findings;  // a line per deformer, old then new
};

struct MeshResult {
  std::string name;
  size_t points = 0;
  size_t envelopesBefore = 0, envelopesAfter = 0;  // before and after the split
  std::vector<EnvelopeResult> envelopes;           // those found before and after
  MoveResult rest, posed;
  bool comparedAtBind = false;           // before is the scene put at its bind pose
  MoveResult restAsStood, posedAsStood;  // when comparedAtBind: against the scene as it stood
  std::vector<PosedDeformerResult> posedDeformers;
  // When points moved at rest: the deformers that stand differently there.
  std::vector<PosedDeformerResult> restDeformers;
  // After its envelopes' lines: envelopes lost or added, the points at
  // rest and in the test pose; or the one FAIL of a mesh gone or changed.
  std::vector<Finding> findings;
};

// Everything the checks found, and the verdict.
struct ReportResult {
  std::string treeBefore, treeAfter;   // RenderTree(true) of the two scenes
  std::vector<Finding> sceneFindings;  // before the meshes: the rig stood away from its bind pose
  std::vector<MeshResult> meshes;      // each enveloped mesh, in scene order
  std::vector<ClipCheckResult> clips;  // each clip of the scene (ClipCheck.h)
  std::vector<Finding> clipFindings;   // after the meshes: the clips' lines (ClipFindings)
  std::vector<Finding> runFindings;    // after the meshes: the command reported failure
  size_t designedNotes = 0;            // notes of the command's designed effector re-parenting
  // Set by DecideVerdict.
  size_t failedChecks = 0;              // FAIL findings, strictFindings aside
  std::vector<Finding> strictFindings;  // with --strict: the designed notes, as one FAIL
  bool passed = false;
};

// Everything one `orvane split` run reports.
struct RunReport {
  std::string scene;  // the scene file, or "demo scene (arm)"
  std::vector<ItemOutcome> items;
  size_t splits = 0;
  std::vector<WeightsFinding> weights;
  BindState bind;
  ReportResult result;
  bool commandSucceeded = true;
  bool strict = false;
  std::string output;  // the scene written, "" when none
  bool kept = false;   // written with --keep although a check failed
  int exitCode = 0;
};

// The texts of result's findings of verdict, in the order of the text
// report: the scene's, each mesh's (its envelopes' first), the clips', the
// run's, the strict ones. Linear in the findings.
std::vector<std::string> FindingTexts(const ReportResult& result, Verdict verdict);

}  // namespace orvane::runner
