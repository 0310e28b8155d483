// The built-in scenes: an arm (the demo that `orvane split` runs without a
// scene file), a spine with a finger, and two characters. Each is a scene
// document with chains, a tube mesh per chain with painted, blended
// weights, and a selection; examples/ holds them as files.
#pragma once

#include <string>
#include <vector>

#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// The names BuiltInScene knows, the demo ("arm") first.
std::vector<std::string> BuiltInSceneNames();

// The document of the built-in scene name. Throws InputError for an
// unknown name.
Json BuiltInScene(const std::string& name);

}  // namespace orvane::runner
