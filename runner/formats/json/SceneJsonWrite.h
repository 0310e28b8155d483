// Writing a scene record as a scene file (docs/scene-format.md).
#pragma once

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The text of the scene file of record, objects in record order, in the
// one layout of saved files (LayOutJson): every object with its parent
// ("Scene_Root" for the scene root) and the pose it has as a matrix,
// chains with dimension, normal, IK mute state, joints and their elements,
// meshes with points, polygons and their envelopes (one as "envelope",
// several as "envelopes" in order of application; each weight row in its
// shorter form), then the selection. Numbers keep every bit. Throws
// InputError for a record that stands at its bind pose with the file's
// pose still to put (kUnbuiltPose). Streamed: time linear in the text, and
// memory the text and one row or entry beside it (a mesh's points and
// rows are never held as a document).
std::string WriteSceneText(const SceneRecord& record);

// The document of WriteSceneText's text, for callers that edit it.
Json WriteSceneJson(const SceneRecord& record);

}  // namespace orvane::runner
