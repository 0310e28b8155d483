// A glTF file's extras and extensions, kept in the record as JSON text:
// taken from tinygltf's values and given back to them.
#pragma once

#include <tiny_gltf.h>

#include "runner/record/KeptRecord.h"

namespace orvane::runner {

// extras and extensions as the record keeps them. Linear in their size.
KeptRecord KeptRead(const tinygltf::Value& extras, const tinygltf::ExtensionMap& extensions);

// Sets extras and adds to extensions what kept holds; JSON text that does
// not parse (a scene file edited by hand) sets nothing. Linear in its size.
void KeptWrite(const KeptRecord& kept, tinygltf::Value& extras, tinygltf::ExtensionMap& extensions);

// Puts what kept holds into model, whose nodes, meshes and materials are
// written: the asset's, the document's and the default scene's extras and
// extensions, each node's and mesh's by name (the first of that name), the
// other scenes with their root nodes found by name (a node not found is left
// out of the scene, one the writer hung below another stands for its root), the copyright; then
// extensionsUsed lists each extension the model holds on a kept object, and extensionsRequired
// those of kept's that are used. Linear in the nodes and meshes, plus the kept values.
void AddKept(tinygltf::Model& model, const GltfKeptRecord& kept);

}  // namespace orvane::runner
