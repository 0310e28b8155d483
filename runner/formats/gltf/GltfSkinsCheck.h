// The skins of a glTF file checked against the nodes they name, before a
// reader drops a joint it cannot find or takes a mesh for its own bone.
#pragma once

#include <tiny_gltf.h>

#include <string>

namespace orvane::runner {

// Checks each skin, in the file's order: every joint is a node of the file,
// no node is listed twice among its joints, its skeleton (when stated) is a
// node, and no joint is a node that the skin itself deforms (a node holding
// a mesh and this skin: a mesh cannot be one of its own bones). The first
// fault throws InputError "source: skin "S": ..." naming the joint by its
// place in the list and the node by its name (or index). Linear in the
// joints and the nodes.
void CheckGltfSkins(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
