/*
 * Sums up in one report line what a record holds besides its rig. It counts over the objects' mesh
 * attributes, then over the materials' textures, puts the totals in a table and joins the rows
 * above zero into a list. The note is added even when that list is empty, with a fixed phrase in
 * its place.
 */
#include "runner/formats/rig/CarriedNote.h"

namespace orvane::runner {

void NoteCarried(ImportReport& report, const SceneRecord& record) {
  size_t normals = 0, tangents = 0, uvSets = 0, colorSets = 0, morphs = 0, materialMeshes = 0;
  for (const ObjectRecord& object : record.objects) {
    const MeshAttributesRecord& a = object.mesh.attributes;
    // The bool adds 0 or 1, so this counts meshes, while the sizes below count sets and targets.
    normals += !a.normals.empty();
    tangents += !a.tangents.empty();
    uvSets += a.uvSets.size();
    colorSets += a.colorSets.size();
    morphs += a.morphTargets.size();
    for (long m : a.faceMaterials) {
      // One face with a material is enough to count the mesh, and the break keeps it from counting
      // twice; a negative index stands for no material.
      if (m >= 0) {
        ++materialMeshes;
        break;
      }
    }
  }
  const SceneContentRecord& content = record.content;
  size_t transforms = 0;
  for (const MaterialRecord& m : content.materials) {
    for (const auto* use : {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.normalTexture,
                            &m.occlusionTexture, &m.emissiveTexture}) {
      // Counted per texture slot: a material with transforms on two of its textures adds 2.
      transforms += *use && (*use)->transform;
    }
  }
  // clang-format off
  struct Count {
    size_t count;
    const char* one;   // what one of them is called
    const char* many;  // and several
  };
  const Count counts[] = {
    {normals,                         "mesh with normals",     "meshes with normals"},
    {tangents,                        "mesh with tangents",    "meshes with tangents"},
    {uvSets,                          "UV set",                "UV sets"},
    {colorSets,                       "colour set",            "colour sets"},
    {morphs,                          "morph target",          "morph targets"},
    {content.materials.size(),        "material",              "materials"},
    {materialMeshes,                  "mesh with materials",   "meshes with materials"},
    {content.images.size(),           "image",                 "images"},
    {transforms,                      "texture transform",     "texture transforms"},
    {content.cameras.size(),          "camera",                "cameras"},
    {content.lights.size(),           "light",                 "lights"},
    {content.gltf.otherScenes.size(), "other glTF scene",      "other glTF scenes"},
  };
  // clang-format on
  std::string list;
  for (const Count& c : counts) {
    if (c.count) {
      // With 2 meshes with normals and 1 camera the list reads "2 meshes with normals, 1 camera".
      list += (list.empty() ? "" : ", ") + std::to_string(c.count) + " " +
              (c.count == 1 ? c.one : c.many);
    }
  }
  Note(report, ImportRule::kCarried,
       list.empty() ? "no mesh attribute, material, camera or light" : list);
}

}  // namespace orvane::runner
