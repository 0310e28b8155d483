// Writing a scene record as a scene file (docs/scene-format.md).
#pragma once

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The scene file of record, objects in record order, in the one layout of
// saved files: every object with its parent ("Scene_Root" for the scene
// root) and the pose it has as a matrix, chains with dimension, normal,
// IK mute state, joints and their elements, meshes with points, polygons
// and their envelopes (one as "envelope", several as "envelopes" in order of
// application), then the selection. Numbers keep every bit (FormatJson).
Json WriteSceneJson(const SceneRecord& record);

}  // namespace orvane::runner
