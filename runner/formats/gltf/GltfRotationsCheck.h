// The node rotations of a glTF file checked as the file states them, before
// a reader turns them into matrices.
#pragma once

#include <tiny_gltf.h>

#include <string>

namespace orvane::runner {

// How far a rotation's length may stand from 1: float32 rounding of a unit
// quaternion stays below a millionth; past this a reader's matrix of it is
// visibly sheared or scaled.
inline constexpr double kUnitRotationTolerance = 1e-5;

// Checks every node's `rotation` against glTF's rule that it is a unit
// quaternion: one whose length differs from 1 by more than
// kUnitRotationTolerance, or that is not finite, throws InputError
// "source: node "N": its rotation (x, y, z, w) is not a unit quaternion
// (length L) ..." (N the node's name, or "node I" when it has none). The
// matrix a reader makes of such a quaternion is no turn (assimp's is
// sheared), so the rig would not deform as the file means. Linear in nodes.
void CheckGltfRotations(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
