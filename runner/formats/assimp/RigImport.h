// Reading rig files (FBX, glTF 2.0, Collada, DirectX X, MD5 and the other
// formats assimp reads with skins) into a scene record, by the rules of
// docs/rig-import.md.
#pragma once

#include <string>

#include "runner/formats/rig/ImportReport.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A rig file as a scene and what the import did.
struct RigImport {
  SceneRecord record;
  ImportReport report;
};

// Reads the rig file at path through assimp. The record holds every
// non-joint node as a null, the skeleton as chains at its bind pose, each
// mesh with its points in its own space and, when skinned, one envelope
// whose weights sum to 100 per point; no selection. When the file is saved
// posed, every object placed from the bind pose also has its motion to the
// file's pose (bindToPose), so that the built scene stands as the file does
// with its envelopes bound at the bind pose. Throws InputError
// "path: <what>" when assimp cannot read the file, when it has no skinned
// mesh, when a bone's name is held by several nodes, when a joint has a
// non-uniform scale, or when a number is not finite, and also when the same
// import, done first in a child process (where the system has one), crashes
// or runs past its time there: a damaged file can crash assimp's readers.
// Not constant time: linear in the nodes, bones, points and weights, and
// the file is read twice.
RigImport ImportRig(const std::string& path);

// The same for a file's bytes already in memory; hint is its extension
// ("fbx", "gltf", ...), source names it in messages.
RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source);

}  // namespace orvane::runner
