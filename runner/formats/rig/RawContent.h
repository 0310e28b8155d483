// What a raw rig holds beside the rig, as the record keeps it: each mesh's
// attributes, the materials, images, cameras and lights, and the report's
// lines of what could not be read.
#pragma once

#include <functional>
#include <string>

#include "runner/formats/rig/ImportReport.h"
#include "runner/formats/rig/RawRig.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// mesh's attributes for its record, whose polygons are mesh's faces of
// three points or more: faceMaterials keeps those faces' materials.
// Linear in the faces.
MeshAttributesRecord KeptAttributes(const RawMesh& mesh);

// Puts raw's content into record, each camera and light on the object that
// objectOf gives for its node's name (one of none is left out, and counted
// in the report), and notes raw's missing textures (as warnings) and what
// it could not carry in report. Linear in the content.
void CarryRawContent(const RawRig& raw,
                     const std::function<std::string(const std::string&)>& objectOf,
                     SceneRecord& record, ImportReport& report);

}  // namespace orvane::runner
