// Writing a record's clips as glTF animations, on tinygltf's model.
#pragma once

#include <string>
#include <vector>

#include "runner/record/ClipPose.h"

namespace tinygltf {
class Model;
}

namespace orvane::runner {

// A node of the written file: the record's object or chain element it
// stands for (full name), its index in the model, and the full name of the
// object whose node it hangs under ("" for the file's top node).
struct WrittenNode {
  std::string fullName;
  int node = -1;
  std::string parent;
};

// Appends one animation per clip of clips to model: channels re-keyed from
// the record's hierarchy (scene, each object or element under its parent
// in the scene, parents first) onto the written nodes (RekeyClips: key by
// key where the written parent is the record's, sampled otherwise), each
// with a sampler of float32 key times (with their range) and values
// (rotations normalised), its interpolation kept: LINEAR, STEP or
// CUBICSPLINE. A clip left with no channel (nothing of it moves a written
// node) is written with none of them, as glTF holds no empty animation.
// Throws InputError "cannot save clip \"NAME\": ..." when two key times of
// a channel are one in float32, or a keyed node holds shear.
void AddGltfClips(tinygltf::Model& model, const std::vector<ClipRecord>& clips,
                  const std::vector<MotionNode>& scene, const std::vector<WrittenNode>& written);

}  // namespace orvane::runner
