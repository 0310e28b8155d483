// A scene record seen as the rig file it was read from: in the file's
// names, in metres, and with the chain roots and branch bones that the
// import made for the host folded back into the nodes above them. The
// writers of rig formats (glTF) read a record through these, so that a
// file comes back with its own skeleton plus what a split made.
#pragma once

#include <set>
#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The name the file gives the object or chain element of full name
// fullName, whose name in the scene is name: the file's when the record
// keeps one, else name. Logarithmic in the file's names.
const std::string& FileNameOf(const SceneRecord& record, const std::string& fullName,
                              const std::string& name);

// The full names of the objects and chain elements that the file's
// skeleton leaves out: the import-added chain roots and branch bones of
// record.file.added that still stand in the scene and deform nothing (a
// deformer keeps its node, so that every skin keeps its joints). A writer
// hangs what stands below each under the node above it, at its global
// pose. Linear in the envelopes' deformers, logarithmic per name.
std::set<std::string> FoldedIntoParent(const SceneRecord& record);

// A copy of record with every length in metres: every translation, point,
// morph target offset, chain joint, bone length, bind pose and camera and
// light distance and clip translation scaled by record.file.unitInMetres
// (a uniform scale about the origin, so that every pose keeps its rotation
// and scale and every skin deforms as before, scaled); the record itself
// when it states no unit. The copy's file.unitInMetres is 1. Linear in the
// record's size.
SceneRecord InMetres(const SceneRecord& record);

}  // namespace orvane::runner
