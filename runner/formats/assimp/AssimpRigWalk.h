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
// ReadCamerasLights).
RawRig ReadRawRig(const aiScene& scene, const std::string& source,
                  Assimp::IOSystem* files = nullptr, const std::string& folder = "");

}  // namespace orvane::runner
