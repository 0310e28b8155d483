// The split report's checks: the hierarchy before and after, and for every
// enveloped mesh the checks that matter to a rigger, each difference with
// its cause. They fill a ReportResult and print nothing.
#pragma once

#include "runner/report/BindCheck.h"
#include "runner/report/ReportResult.h"
#include "runner/report/SceneCapture.h"

namespace orvane::runner {

// Deformed points may move by this fraction of the mesh's size at most.
inline constexpr double kMoveTolerance = 1e-9;
// The same for rigs imported from float32 files (glTF, FBX... through
// assimp): their poses and points hold about seven digits.
inline constexpr double kFloat32MoveTolerance = 1e-6;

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

// Checks the split: keeps both trees, then per enveloped mesh of before and
// per envelope of it (the envelopes matched by their place in the order of
// application; one lost or added is a FAIL; on a mesh of several envelopes
// each deformer line starts "Envelope N of <mesh>: ", N from 1): each old
// deformer with the new deformer that took its place (same full name) and
// the largest weight difference over the points (must be 0), the new
// deformers that took no old one's place with their largest weight (must
// be 0), and the largest distance a deformed point of the mesh (as the host
// deforms it by its envelopes) moved at rest and in the test pose (must be
// within input.moveTolerance of the mesh's size), compared with atBind when
// given; a mesh that deforms as the scene stood and not as at its bind pose
// (its split was undone and its poses put back) is compared with the scene
// as it stood. A posed difference is explained by the deformers that stand
// differently in the pose; one that comes only from effectors the command
// moved to under their chains' last bones is a NOTE, any other a FAIL. A
// known cause (a moved mesh, a deformer bound at several poses) is added to
// the FAIL line. The verdict is left to DecideVerdict. Linear in the points
// times the deformers of each mesh.
ReportResult CheckSplit(const ReportInput& input);

// Decides the run's verdict: a command that reported failure is one more
// FAIL of the run; with strict the command's designed notes fail too, as
// one FAIL of strictFindings. Sets failedChecks and passed.
void DecideVerdict(ReportResult& result, bool commandSucceeded, bool strict);

}  // namespace orvane::runner
