// Writing a record's cameras and lights into a glTF model: each on its
// object's node, the turn from the source's view to glTF's composed into
// that node where nothing else hangs on its frame.
#pragma once

#include <tiny_gltf.h>

#include <functional>
#include <string>

#include "runner/record/SceneContentRecord.h"

namespace orvane::runner {

// Adds each camera and light of content to model, whose nodes, meshes,
// skins and animations are written, on the node nodeOf gives for its
// object's full name (-1: the object has no node, and it is left out).
// A camera or light with an offset (the turn and shift from its object's
// frame to glTF's view down -Z) is put on the node itself, the offset
// composed into the node's own pose, when the node holds nothing else its
// pose moves: no child, mesh, other camera or light, skin joint or
// animation channel, and the composed pose has no shear. Otherwise it goes
// on a child of the node at offset, named "<object>_camera" or
// "<object>_light". Either way it stands at the same world pose. Lights are
// written as KHR_lights_punctual. A perspective camera of infinite range is
// given a far plane 1e9 times its near one, since the glTF library writes a
// far plane always. Linear in the cameras, lights, skin joints and
// animation channels.
void AddCamerasLights(tinygltf::Model& model, const SceneContentRecord& content,
                      const std::function<int(const std::string&)>& nodeOf);

}  // namespace orvane::runner
