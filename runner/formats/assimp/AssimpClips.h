// The walk over a scene's animation clips as assimp gives them
// (aiAnimation, aiNodeAnim): it fills raw clips and checks nothing.
#pragma once

#include <vector>

#include "runner/formats/rig/RawRig.h"

struct aiScene;

namespace orvane::runner {

// The clips of scene, in its order: per node its translation, rotation and
// scale keys, LINEAR (assimp 5.2.5 holds no interpolation: FBX curves come
// sampled, glTF STEP and CUBICSPLINE keys as plain keys), times as ticks
// over the clip's ticks per second (25 when the file states none),
// rotations x y z w; the stated duration and the pre- and post-states
// other than the default. A clip of more than kMaxClipKeys keys is marked
// and not read; a missing array is read as empty. Linear in the keys.
std::vector<RawClip> ReadRawClips(const aiScene& scene);

}  // namespace orvane::runner
