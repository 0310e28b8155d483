// The import report's line of what a rig file's record carries beside the
// rig itself.
#pragma once

#include "runner/formats/rig/ImportReport.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Notes (ImportRule::kCarried) how many of record's meshes have normals and
// tangents, and how many UV sets, colour sets, morph targets, materials,
// images, cameras, lights and other glTF scenes it holds, or that it holds
// none. Linear in the objects.
void NoteCarried(ImportReport& report, const SceneRecord& record);

}  // namespace orvane::runner
