/*
 * Copies a raw rig's attributes and content into record form, dropping what has no counterpart
 * there: materials of faces under three points, and cameras and lights whose node gives no object.
 */
#include "runner/formats/rig/RawContent.h"

namespace orvane::runner {

MeshAttributesRecord KeptAttributes(const RawMesh& mesh) {
  MeshAttributesRecord kept = mesh.attributes;
  // Without exactly one material per face the indices cannot be matched to faces, so none are
  // kept.
  if (kept.faceMaterials.size() != mesh.faces.size()) {
    kept.faceMaterials.clear();
    return kept;
  }
  kept.faceMaterials.clear();
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    // Faces of 4, 2 and 3 points with materials 0, 1, 2 keep 0, 2.
    if (mesh.faces[f].size() >= 3) kept.faceMaterials.push_back(mesh.attributes.faceMaterials[f]);
  }
  return kept;
}

void CarryRawContent(const RawRig& raw,
                     const std::function<std::string(const std::string&)>& objectOf,
                     SceneRecord& record, ImportReport& report) {
  SceneContentRecord& content = record.content;
  content = raw.content;
  size_t lost = 0;
  // Packs the kept items at the front in their order; kept never passes the item being read.
  auto place = [&](auto& list) {
    auto kept = list.begin();
    for (auto& item : list) {
      item.object = item.object.empty() ? std::string() : objectOf(item.object);
      if (item.object.empty()) {
        ++lost;
      } else {
        *kept++ = item;
      }
    }
    list.erase(kept, list.end());
  };
  place(content.cameras);
  place(content.lights);
  for (const std::string& warning : raw.missingTextures) {
    Note(report, ImportRule::kMissingTexture, "WARNING: " + warning);
  }
  for (const std::string& line : raw.notCarried) Note(report, ImportRule::kNotCarried, line);
  if (lost) {
    Note(report, ImportRule::kNotCarried,
         "cameras and lights on nodes that are no object: " + std::to_string(lost));
  }
}

}  // namespace orvane::runner
