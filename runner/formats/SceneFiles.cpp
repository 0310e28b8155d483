#include "runner/formats/SceneFiles.h"

#include <algorithm>
#include <filesystem>

#include "runner/common/Files.h"
#include "runner/formats/assimp/RigImport.h"
#include "runner/formats/gltf/GltfWrite.h"
#include "runner/formats/json/JsonText.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/formats/json/SceneJsonWrite.h"
#include "runner/record/HostSceneRecord.h"

namespace orvane::runner {

namespace {

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

bool IsSceneFile(const std::string& path) { return Extension(path) == ".json"; }

SceneInput ReadSceneInput(const std::string& path) {
  if (IsSceneFile(path)) return {ReadSceneJson(ParseJson(ReadTextFile(path), path), path), {}};
  RigImport rig = ImportRig(path);
  return {std::move(rig.record), std::move(rig.report)};
}

void CheckOutputFormat(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext != ".json" && ext != ".glb" && ext != ".gltf") {
    throw InputError(path + ": unknown output format \"" + ext +
                     "\" (write .json for the scene format, .glb or .gltf for glTF)");
  }
}

std::string FormatSceneOutput(const std::string& path) {
  CheckOutputFormat(path);
  const std::string ext = Extension(path);
  if (ext == ".json") return WriteSceneText(RecordHostScene());
  return WriteGltf(RecordHostScene(), ext == ".glb");
}

}  // namespace orvane::runner
