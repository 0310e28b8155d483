// Carrying what the host's scene does not hold (mesh attributes, materials,
// images, cameras, lights, a glTF source's kept values) from the record a
// scene was built from to the record of the scene as it stands.
#pragma once

#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Copies source's content into saved, and each mesh's attributes onto the
// mesh of saved with the same full name when that mesh has as many points
// and polygons (the split moves no point and changes no polygon). A mesh of
// saved that none of source matches keeps none. Throws InputError as
// ResolveNames does on either record. Not constant time: linear in the
// attributes copied, plus ResolveNames on both records.
void CarryContent(const SceneRecord& source, SceneRecord& saved);

}  // namespace orvane::runner
