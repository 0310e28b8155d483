// Writing a record's content beside its nodes and meshes into a glTF model:
// materials, textures, samplers, images, cameras, lights, and what a glTF
// source kept.
#pragma once

#include <tiny_gltf.h>

#include <functional>
#include <string>

#include "runner/record/SceneContentRecord.h"

namespace orvane::runner {

// Adds content to model, whose nodes, meshes, skins and animations are
// written: the materials in content order (a mesh's material index is its
// index there), each image once in the buffer as a view of its own, one
// texture per image and sampler used, each sampler once; the cameras and
// lights (AddCamerasLights, on the node nodeOf gives for an object's full
// name); then what content.gltf kept (KeptWrite). Linear in the content.
void AddContent(tinygltf::Model& model, const SceneContentRecord& content,
                const std::function<int(const std::string&)>& nodeOf);

}  // namespace orvane::runner
