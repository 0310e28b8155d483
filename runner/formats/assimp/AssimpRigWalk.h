// The walk over a scene assimp has read: it fills a raw rig with what the
// file holds and applies no import rule.
#pragma once

#include <string>

#include "runner/formats/rig/RawRig.h"

struct aiScene;
namespace Assimp {
class IOSystem;
}

namespace orvane::runner {

// The raw rig of scene: every node, parents first in assimp's depth-first
// order, with its name, local transform and meshes; every mesh with its
// points, faces and bones (offset matrix, weights as assimp gives them);
// the source format, the rule by which that format binds its meshes, its
// unit when assimp leaves the numbers in it (FBX), and the numbers the file
// states in its metadata (integers, floats and doubles), and the clips (ReadRawClips). source names
// the file. Checks nothing and fails on nothing: numbers that are not finite and indices past their
// arrays are handed on for the rules to refuse. The walk keeps its own
// stack, so a tree as deep as the file makes it is walked without
// recursion. Linear in the nodes, points, faces and weights.
// Also each mesh's attributes, the materials with the images they use
// (embedded, or files named relative to folder opened through files; none
// without files), the cameras and lights on their nodes' names, and what
// could not be carried (ReadMeshAttributes, ReadMaterials,
// ReadCamerasLights). Marks the top node when assimp made it rather than
// read it from the file (RawRig::topMadeByReader: FBX's root, Collada's
// visual scene, glTF's "ROOT" above several top nodes), and each FBX node
// held as a bone of a skeleton (RawNode::limb: a node whose attribute is
// no null, mesh, camera or light, as assimp's "IsNull" metadata tells).
RawRig ReadRawRig(const aiScene& scene, const std::string& source,
                  Assimp::IOSystem* files = nullptr, const std::string& folder = "");

}  // namespace orvane::runner
