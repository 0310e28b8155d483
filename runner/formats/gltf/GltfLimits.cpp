#include "runner/formats/gltf/GltfLimits.h"

#include "runner/common/InputError.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

void CheckGltfLimits(const SceneRecord& record, const std::string& source) {
  const SceneNames names = ResolveNames(record, source);
  for (size_t i = 0; i < record.objects.size(); ++i) {
    const ObjectRecord& object = record.objects[i];
    if (object.kind != ObjectKind::kMesh || object.mesh.envelopes.size() <= 1) continue;
    throw InputError("cannot save " + names.fullName[i] +
                     " as glTF: a glTF mesh holds one skin, and this mesh has " +
                     std::to_string(object.mesh.envelopes.size()) +
                     " envelopes that deform it one after the other (write .json to keep them)");
  }
}

}  // namespace orvane::runner
