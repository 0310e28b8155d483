// Writing a record's content beside its nodes and meshes into a glTF model:
// materials, textures, samplers, images, cameras, lights, and what a glTF
// source kept.
#pragma once

#include <tiny_gltf.h>

#include <functional>
#include <string>

#include "runner/record/SceneContentRecord.h"

namespace orvane::runner {

// Adds content to model, whose nodes and meshes are written: the materials
// in content order (a mesh's material index is its index there), each
// image once in the buffer as a view of its own, one texture per image and
// sampler used, each sampler once; each camera and light on the node
// nodeOf gives for its object's full name (-1: the object has no node, and
// it is left out), or when it has an offset on a child node of it named
// "<object>_camera" or "<object>_light"; then what content.gltf kept (KeptWrite).
// Lights are written as KHR_lights_punctual. A perspective camera of
// infinite range is given a far plane 1e9 times its near one, since the
// glTF library writes a far plane always. Linear in the content.
void AddContent(tinygltf::Model& model, const SceneContentRecord& content,
                const std::function<int(const std::string&)>& nodeOf);

}  // namespace orvane::runner
