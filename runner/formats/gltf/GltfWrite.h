// Writing a scene record as glTF 2.0 (binary .glb or text .gltf with its
// buffer embedded), on tinygltf's model.
#pragma once

#include <string>

#include "runner/record/NameCheck.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The name of the one top node that holds the scene root's objects when the
// joints of a skin would otherwise stand under several top nodes (glTF asks
// a skin's joints to share a root): the scene root's own.
inline constexpr const char* kGltfTopNode = kSceneRootName;

// The glTF file of record, which must give every object and chain element
// its global pose (as RecordHostScene does). One node per model, null, mesh
// and chain element, the scene root's objects as the scene's top nodes
// (under kGltfTopNode only where a skin's joints would stand under several),
// with local translation, rotation and scale (a matrix where a pose holds
// shear); an effector under its chain's root is written under the chain's
// last bone. Nodes are written depth first, siblings in the file's order
// (record.file.order; a node of no place there where the first node below
// it stands, else in record order). A record read from a rig file is
// written as that file's skeleton (FileSkeleton.h): in metres, each node
// under the file's name, and the chain roots and branch bones the import
// made left out, what stood below them hung under the node above at its
// global pose. A mesh
// without an envelope is triangulated (fans) on its node. An enveloped mesh
// stands on a root node of its own, as glTF asks of skinned meshes, with
// one skin: its joints the envelope's deformers, then each chain's
// effector below a last bone among them that is no deformer (a joint
// without weights, bound where it stands to that bone), inverse bind
// matrices from the deformers' and the mesh's bind poses, and JOINTS_n/WEIGHTS_n
// sets of four influences, as many as the point with the most needs, each
// point's float32 weights summing to 1. binary picks .glb over .gltf.
// Throws InputError "cannot save <full name>: ..." for a mesh with more
// than one envelope or a record that does not resolve.
std::string WriteGltf(const SceneRecord& record, bool binary);

}  // namespace orvane::runner
