// Which names a scene may give its objects.
#pragma once

#include <string>

namespace orvane::runner {

// The scene root's name, which no other object may take.
inline constexpr char kSceneRootName[] = "Scene_Root";

// Throws InputError (where) unless the host can hold name as an object's
// name: not empty, not the scene root's, no '.' (it separates models) and
// no control character.
void CheckName(const std::string& name, const std::string& where);

}  // namespace orvane::runner
