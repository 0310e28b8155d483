// Reading a glTF source with the glTF library beside assimp, for what the
// record keeps of it that assimp does not give: extras and extensions, the
// other scenes, and cameras and lights exactly as the file has them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runner/formats/rig/RawRig.h"

namespace tinygltf {
class Model;
}

namespace orvane::runner {

// Reads the glTF file path (.gltf or .glb; the files it names are read
// only from its own folder, as ReadFileInFolder does, and no image is
// decoded) with the glTF library. A file the library cannot read, or whose
// document nests deeper than 64 levels (the library reads by recursion),
// adds one line to notCarried and gives nullptr. Linear in the file.
std::shared_ptr<const tinygltf::Model> LoadGltfSource(const std::string& path,
                                                      std::vector<std::string>& notCarried);

// Adds to raw, which assimp made of the file model was read from, before
// the rules make the record of it (in the import child, as the model was
// read there):
// content.gltf (the asset's, document's and default scene's extras and
// extensions, each node's and mesh's by name, the other scenes,
// extensionsUsed and extensionsRequired, the copyright); each material's
// extras and extensions and its texture references' transforms (assimp
// keeps the file's material order, and a material it adds for primitives
// without one is taken out again); the cameras and lights of nodes,
// replacing those assimp gave, with the file's own values, each on the
// node whose object the rules then put it on. What is still
// not kept is appended to notCarried with counts. Linear in the file.
void ReadGltfSource(const tinygltf::Model& model, RawRig& raw,
                    std::vector<std::string>& notCarried);

}  // namespace orvane::runner
