#include "runner/formats/rig/CarriedNote.h"

namespace orvane::runner {

void NoteCarried(ImportReport& report, const SceneRecord& record) {
  size_t normals = 0, tangents = 0, uvSets = 0, colorSets = 0, morphs = 0, materialMeshes = 0;
  for (const ObjectRecord& object : record.objects) {
    const MeshAttributesRecord& a = object.mesh.attributes;
    normals += !a.normals.empty();
    tangents += !a.tangents.empty();
    uvSets += a.uvSets.size();
    colorSets += a.colorSets.size();
    morphs += a.morphTargets.size();
    for (long m : a.faceMaterials) {
      if (m >= 0) {
        ++materialMeshes;
        break;
      }
    }
  }
  const SceneContentRecord& content = record.content;
  // clang-format off
  const std::pair<size_t, const char*> counts[] = {
    {normals,                         "meshes with normals"},
    {tangents,                        "meshes with tangents"},
    {uvSets,                          "UV sets"},
    {colorSets,                       "colour sets"},
    {morphs,                          "morph targets"},
    {content.materials.size(),        "materials"},
    {materialMeshes,                  "meshes with materials"},
    {content.images.size(),           "images"},
    {content.cameras.size(),          "cameras"},
    {content.lights.size(),           "lights"},
    {content.gltf.otherScenes.size(), "other glTF scenes"},
  };
  // clang-format on
  std::string list;
  for (const auto& [count, what] : counts) {
    if (count) list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  }
  Note(report, ImportRule::kCarried,
       list.empty() ? "no mesh attribute, material, camera or light" : list);
}

}  // namespace orvane::runner
