// Reading rig files (FBX, glTF 2.0, Collada, DirectX X, MD5 and the other
// formats assimp reads with skins) into a scene record, by the rules of
// docs/rig-import.md.
#pragma once

#include <string>

#include "runner/formats/rig/RigRules.h"

namespace orvane::runner {

// Reads the rig file at path through assimp, walks it into a raw rig
// (ReadRawRig) and applies the import rules to it (ApplyRigRules, which
// says what the record holds and what it refuses). Throws InputError
// "path: <what>" when assimp cannot read the file or a rule refuses it,
// and also when the same import, done first in a child process
// (ImportInChildFirst), crashes or runs past its time there: a damaged
// file can crash assimp's readers. Costs what the rules cost, and the file
// is read twice.
RigImport ImportRig(const std::string& path);

// The same for a file's bytes already in memory; hint is its extension
// ("fbx", "gltf", ...), source names it in messages.
RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source);

}  // namespace orvane::runner
