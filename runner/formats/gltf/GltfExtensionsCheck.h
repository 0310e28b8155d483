// The extensions a glTF file requires, checked against those its reading
// and writing honour, before anything is made of the file.
#pragma once

#include <tiny_gltf.h>

#include <string>

namespace orvane::runner {

// Checks the file's `extensionsRequired`, in its order, against the
// extensions the runner reads and writes again as they mean
// (KHR_texture_transform, KHR_lights_punctual): the first other one throws
// InputError "source: requires the glTF extension "E", which this reader
// does not support ...". glTF lets a reader load a file only when it
// supports every extension the file requires; dropping one would give a
// file that looks whole and is not what it says. Linear in the list.
void CheckGltfExtensionsRequired(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
