// Reading an assimp scene's materials in the metallic-roughness model, with
// the images their textures show: embedded in the file, or files beside it.
#pragma once

#include <string>
#include <vector>

#include "runner/record/SceneContentRecord.h"

struct aiScene;
namespace Assimp {
class IOSystem;
}

namespace orvane::runner {

// What reading materials could not carry: lines for the import report.
struct MaterialsReadNotes {
  std::vector<std::string> warnings;    // a texture file not found or refused, by name
  std::vector<std::string> notCarried;  // "what: count (names)"
};

// Appends scene's materials to content.materials in assimp's order (so a
// mesh's material index stays its index there) and the images they use to
// content.images, each image once. Base colour, metallic, roughness,
// emissive, alpha mode and cut-off, double-sided; base colour,
// metallic-roughness, normal, occlusion and emissive textures with their
// UV set, sampler and scale. A material of another model (FBX's Phong) gives
// its diffuse colour and opacity, metallic 0 and roughness 1 unless assimp
// gives them. Factors are kept within 0..1. An image embedded in the file
// is taken as it is; a file named relative to folder (or by its last part
// there) is opened through files, which refuses what lies outside the
// rig's folder (none is read without files), and a file that cannot be had
// or of an image type glTF cannot hold is a warning naming it, the
// material kept without the texture. Linear in the materials and image
// bytes.
void ReadMaterials(const aiScene& scene, Assimp::IOSystem* files, const std::string& folder,
                   SceneContentRecord& content, MaterialsReadNotes& notes);

}  // namespace orvane::runner
