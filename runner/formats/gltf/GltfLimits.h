// What glTF cannot hold of a scene, told before anything runs: the runner
// checks a record against the limits of its output format before the
// command splits, so that a file it could not write is refused as bad input.
#pragma once

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Throws InputError "cannot save <full name> as glTF: ..." for the first
// mesh, in the record's order, that glTF cannot hold: a mesh of more than
// one envelope (a glTF mesh holds one skin, and envelopes that deform one
// after the other are no single skin), a deformer that is the scene root
// or a skinned mesh (no joint node stands for it), a negative weight (glTF's are from
// 0), a colour outside 0 to 1, a texture of one of its materials that reads
// a UV set the mesh lacks, or tangents without normals (which glTF
// ignores). The message names the point, set or material. Then the first
// clip keyed before 0 s (glTF's key times are from 0), naming it. A record
// without any enveloped mesh is refused too ("<source>: cannot save as
// glTF: ..."): a glTF's skeleton is read back from its skins. source names the
// record in the messages of ResolveNames. Linear in the record, plus its
// name look-ups.
void CheckGltfLimits(const SceneRecord& record, const std::string& source);

// CheckGltfLimits without the mesh attributes (colours, UV sets, tangents):
// what a glTF of the host's scene alone, as the page shows it, cannot hold.
void CheckGltfSkinLimits(const SceneRecord& record, const std::string& source);

}  // namespace orvane::runner
