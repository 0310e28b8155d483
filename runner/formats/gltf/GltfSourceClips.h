// A glTF source's animations read with the glTF library, as the file
// defines them: each channel's interpolation (LINEAR, STEP, CUBICSPLINE
// with its tangents) and its key times and values, which assimp gives as
// plain keys.
#pragma once

#include <string>
#include <vector>

#include "runner/formats/rig/RawRig.h"

namespace tinygltf {
class Model;
}

namespace orvane::runner {

// The animations of model, in its order, as raw clips: per channel on a
// node's translation, rotation or scale, its sampler's key times (seconds)
// and values (rotations x y z w, normalised integers decoded, sparse
// accessors applied), three groups per key for CUBICSPLINE (in-tangent,
// value, out-tangent); an unknown interpolation is LINEAR, as glTF's
// default. Nodes are named as assimp names them, so that the channels find
// the raw rig's nodes: the node's name, or "nodes_N" when it has none.
// Channels of morph weights, and channels whose target, sampler or
// accessors are missing or do not fit their buffers, are left out and
// counted in notCarried. The duration stated is the last key. A clip of
// more than kMaxClipKeys keys is marked and not read. Linear in the keys.
std::vector<RawClip> ReadGltfClips(const tinygltf::Model& model,
                                   std::vector<std::string>& notCarried);

}  // namespace orvane::runner
