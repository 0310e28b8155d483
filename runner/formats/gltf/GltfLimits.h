// What glTF cannot hold of a scene, told before anything runs: the runner
// checks a record against the limits of its output format before the
// command splits, so that a file it could not write is refused as bad input.
#pragma once

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Throws InputError "cannot save <full name> as glTF: ..." for the first
// mesh, in the record's order, that glTF cannot hold: a mesh of more than
// one envelope (a glTF mesh holds one skin, and envelopes that deform one
// after the other are no single skin). source names the record in the
// messages of ResolveNames. Linear in the record, plus its name look-ups.
void CheckGltfLimits(const SceneRecord& record, const std::string& source);

}  // namespace orvane::runner
