// Writing a scene record as a scene file (docs/scene-format.md).
#pragma once

#include "tools/JsonText.h"
#include "tools/SceneRecord.h"

namespace orvane::tools {

// The scene file of record, objects in record order, in the one layout of
// saved files: every object with its parent ("Scene_Root" for the scene
// root) and the pose it has as a matrix, chains with dimension, normal,
// IK mute state, joints and their elements, meshes with points, polygons
// and their envelope, then the selection. Numbers keep every bit
// (FormatJson). Throws InputError "cannot save <full name>: ..." for a
// mesh with more than one envelope, which a scene file cannot hold.
Json WriteSceneJson(const SceneRecord& record);

}  // namespace orvane::tools
