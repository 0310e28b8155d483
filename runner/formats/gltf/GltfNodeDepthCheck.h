// How deep a glTF file's nodes nest, checked before a reader that walks the
// node tree by recursion reads it.
#pragma once

#include <tiny_gltf.h>

#include <cstddef>
#include <string>

namespace orvane::runner {

// The deepest node tree a glTF file may hold, in levels (a top node is
// level 1). assimp builds its scene of a glTF file by recursion, and runs
// out of stack between 15,000 and 20,000 levels; a rig needs a few dozen.
inline constexpr size_t kMaxGltfNodeDepth = 12500;

// Walks the node tree of model breadth first from the nodes that are no
// node's child, and throws InputError "source: its nodes nest D levels
// deep (node "N" is at level kMaxGltfNodeDepth + 1); this reader reads at
// most kMaxGltfNodeDepth levels" at the first node past the limit. Nodes in
// a cycle, or past the nodes, are left to the reader, which refuses them.
// Linear in nodes.
void CheckGltfNodeDepth(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
