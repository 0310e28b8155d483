// Joining the meshes assimp makes of one mesh back into one: assimp gives a
// mesh per material (FBX, Collada) or per glTF primitive, all on the node of
// the file's one mesh, which the file and its DCC hold as one mesh of
// several materials.
#pragma once

#include "runner/formats/rig/RawRig.h"

namespace orvane::runner {

// Joins, per node of raw, the meshes it holds (each held by no other node)
// into one mesh at the place of the first: their points, faces and
// attributes one after the other, each face keeping its material, bones of
// one name one bone (their weights' points moved with the points). Meshes
// of one node are left apart when they cannot be one without losing
// something: skinned and not, a bone of one name with two offset
// matrices, other points per corner, or morph targets that differ in names.
// A UV or colour set, normals or tangents that not every part has are
// dropped and listed in raw.notCarried. The joined mesh takes the file's
// name of the mesh: for a glTF file, whose primitives assimp names
// "Name-0", "Name-1"..., "Name"; otherwise the first part's name. Every
// node's mesh indices are renumbered. Linear in the meshes' size.
void JoinNodeMeshes(RawRig& raw);

}  // namespace orvane::runner
