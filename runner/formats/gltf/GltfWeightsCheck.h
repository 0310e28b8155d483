// The skin weights of a glTF file checked in the file's own accessors, where
// a reader that drops what it cannot use would hide them.
#pragma once

#include <tiny_gltf.h>

#include <string>

namespace orvane::runner {

// Checks every JOINTS_n/WEIGHTS_n pair of every primitive of every mesh that
// a skinned node uses, point by point, against that node's skin: a weight
// that is negative or not finite, and a weight above 0 on a joint index past
// the skin's joints, throw InputError "source: mesh "M", point P, joint "J":
// ..." (M the skinned node's name, or its mesh's when it has none; the point
// counted in its primitive, which is named when the mesh has several). An accessor that cannot be
// read as the format defines it (no view, a view or component past its buffer, a type other than
// VEC4) is left to the file's reader, which refuses it. Linear in the weights.
void CheckGltfWeights(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
