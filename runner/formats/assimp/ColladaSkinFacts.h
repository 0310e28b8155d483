// What assimp's Collada reader uses but does not hand over: each skin's
// bind-shape matrix, which it folds into the bones' offsets, and the unit
// and up axis the file states, which it puts on its top node.
#pragma once

#include <string>

#include "runner/formats/rig/RawRig.h"

namespace orvane::runner {

// Reads the Collada document in text (the file's bytes) and adds to raw,
// which ReadRawRig made of the same file: to each skinned mesh the
// bind-shape matrix of the skin its node instances (RawMesh::bindShape),
// found by the node's name (assimp's Collada names) and, where a node
// instances several skins of different matrices, by the skinned
// geometry's name; and to raw.stated the file's unit ("ColladaUnitMeter",
// metres per unit) and up axis ("ColladaUpAxis": 0 X, 1 Y, 2 Z). A mesh
// whose skin it cannot tell, or text that is no Collada document (a zipped
// .zae), leaves the meshes as they were, and a line in raw.notCarried says
// which were left. Never fails; pugixml expands no external entity and
// reads nothing but text. Linear in the text's size.
void AddColladaSkinFacts(const std::string& text, RawRig& raw);

}  // namespace orvane::runner
