/*
 * Indexes the source's meshes that have attributes by full name, then gives each match in the
 * saved record a copy, after copying the scene-wide content whole.
 */
#include "runner/record/ContentCarry.h"

#include <map>

#include "runner/record/SceneNames.h"

namespace orvane::runner {

bool Empty(const MeshAttributesRecord& a) {
  return a.meshName.empty() && !a.pointsPerCorner && a.normals.empty() && a.tangents.empty() &&
         a.uvSets.empty() && a.colorSets.empty() && a.morphTargets.empty() &&
         a.faceMaterials.empty();
}

void CarryContent(const SceneRecord& source, SceneRecord& saved) {
  saved.content = source.content;
  const SceneNames from = ResolveNames(source, "scene");
  std::map<std::string, const MeshRecord*> meshes;
  for (size_t i = 0; i < source.objects.size(); ++i) {
    const ObjectRecord& object = source.objects[i];
    if (object.kind == ObjectKind::kMesh && !Empty(object.mesh.attributes)) {
      meshes.emplace(from.fullName[i], &object.mesh);
    }
  }
  // With no attributes to hand over, saved's names are not resolved at all.
  if (meshes.empty()) return;
  const SceneNames to = ResolveNames(saved, "scene");
  for (size_t i = 0; i < saved.objects.size(); ++i) {
    ObjectRecord& object = saved.objects[i];
    auto it = meshes.find(to.fullName[i]);
    if (object.kind != ObjectKind::kMesh || it == meshes.end()) continue;
    const MeshRecord& mesh = *it->second;
    // Attributes are laid out against the mesh's points and polygons, so with other counts they
    // would not line up; such a mesh keeps what it has.
    if (mesh.points.size() == object.mesh.points.size() &&
        mesh.polygons.size() == object.mesh.polygons.size()) {
      object.mesh.attributes = mesh.attributes;
    }
  }
}

}  // namespace orvane::runner
