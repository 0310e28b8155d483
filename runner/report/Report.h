// The split report: the hierarchy before and after, and for every enveloped
// mesh the checks that matter to a rigger, each difference with its cause.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "runner/report/BindCheck.h"
#include "runner/report/SceneCapture.h"

namespace orvane::runner {

// Deformed points may move by this fraction of the mesh's size at most.
inline constexpr double kMoveTolerance = 1e-9;
// The same for rigs imported from float32 files (glTF, FBX... through
// assimp): their poses and points hold about seven digits.
inline constexpr double kFloat32MoveTolerance = 1e-6;

// One old deformer and the new one of the same full name in the envelope
// of the same place.
struct DeformerResult {
  size_t envelope = 0;           // from 0, in the order of application
  std::string oldName, newName;  // newName empty: none took its place
  double largestWeightDifference = 0.0;
};

// A new deformer that took no old one's place.
struct ExtraDeformerResult {
  size_t envelope = 0;  // from 0, in the order of application
  std::string name;
  double largestWeight = 0.0;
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
};

struct MeshResult {
  std::string name;
  size_t points = 0;
  size_t envelopes = 0, envelopesAfter = 0;  // before and after the split
  std::vector<DeformerResult> deformers;     // envelope by envelope
  std::vector<ExtraDeformerResult> extraDeformers;
  MoveResult rest, posed;
  bool comparedAtBind = false;           // before is the scene put at its bind pose
  MoveResult restAsStood, posedAsStood;  // when comparedAtBind: against the scene as it stood
  std::vector<PosedDeformerResult> posedDeformers;
  // When points moved at rest: the deformers that stand differently there.
  std::vector<PosedDeformerResult> restDeformers;
};

// Everything the report found; NOTE and FAIL lines as printed, without the
// leading blanks.
struct ReportResult {
  std::vector<MeshResult> meshes;
  std::vector<std::string> notes, fails;
  size_t designedNotes = 0;  // notes of the command's designed effector re-parenting
};

// What the checks compare: the scene as it stood, the same scene put at
// its bind pose (null when it stood there already), and the result.
struct ReportInput {
  const SceneCapture& before;
  const SceneCapture* atBind;
  const SceneCapture& after;
  const BindState& bind;
  // The fraction of a mesh's size its deformed points may move.
  double moveTolerance = kMoveTolerance;
};

// Writes both trees, then per enveloped mesh of before and per envelope of
// it (the envelopes matched by their place in the order of application; one
// lost or added is a FAIL; on a mesh of several envelopes each deformer line
// starts "Envelope N of <mesh>: ", N from 1): each old deformer
// with the new deformer that took its place (same full name) and the
// largest weight difference over the points (must be 0), the new deformers
// that took no old one's place with their largest weight (must be 0), and
// the largest distance a deformed point of the mesh (as the host deforms it
// by its envelopes) moved at rest and in the test pose
// (must be within input.moveTolerance of the mesh's size), compared with atBind
// when given. A posed difference is explained by the deformers that stand
// differently in the pose; one that comes only from effectors the command
// moved to under their chains' last bones is a NOTE, any other a FAIL. A known cause (a moved mesh,
// a deformer bound at several poses) is added to the FAIL line. Each FAIL and NOTE is also kept in
// the result.
ReportResult WriteReport(std::ostream& out, const ReportInput& input);

// The closing lines: the verdict and the rule of NOTE and FAIL. With strict
// the command's designed notes fail too, as one more FAIL line kept in
// result. Returns true when the run passes.
bool WriteVerdict(std::ostream& out, ReportResult& result, bool strict);

}  // namespace orvane::runner
