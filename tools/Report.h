// The split report: the hierarchy before and after, and for every enveloped
// mesh the checks that matter to a rigger.
#pragma once

#include <ostream>

#include "tools/SceneCapture.h"

namespace orvane::tools {

// Deformed points may move by this fraction of the mesh's size at most.
inline constexpr double kMoveTolerance = 1e-9;
// The same for rigs imported from float32 files (glTF, FBX... through
// assimp): their poses and points hold about seven digits.
inline constexpr double kFloat32MoveTolerance = 1e-6;

// Writes both trees, then per enveloped mesh of before: each old deformer
// with the new deformer that took its place (same full name) and the
// largest weight difference over the points (must be 0), the new deformers
// that took no old one's place with their largest weight (must be 0), and
// the largest distance a deformed point moved at rest and in the test pose
// (must be within moveTolerance of the mesh's size). Each failed check is
// written as a line starting "FAIL". Returns true when every check passed.
bool WriteReport(std::ostream& out, const SceneCapture& before, const SceneCapture& after,
                 double moveTolerance = kMoveTolerance);

}  // namespace orvane::tools
