// Reading an assimp scene's cameras and lights onto the objects made for
// their nodes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner/record/SceneContentRecord.h"

struct aiScene;

namespace orvane::runner {

// Appends scene's cameras and lights to content, each on the object
// objectOf gives for the node of its name ("" when there is none: then it
// is listed in notCarried). A camera or light that assimp places or turns
// within its node gets that as its offset (glTF's look down -Z, +Y up).
// Perspective cameras take their vertical field of view from assimp's
// horizontal one and the aspect ratio; a light's colour is split into a
// colour of largest component 1 and an intensity. Ambient and area lights
// are listed in notCarried. Linear in the cameras and lights.
void ReadCamerasLights(const aiScene& scene,
                       const std::function<std::string(const std::string&)>& objectOf,
                       SceneContentRecord& content, std::vector<std::string>& notCarried);

}  // namespace orvane::runner
