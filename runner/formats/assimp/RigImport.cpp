// Reading rig files through assimp: assimp reads the file, the walk fills a
// raw rig, the rig rules make the scene record.
#include "runner/formats/assimp/RigImport.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>

#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/formats/assimp/AssimpRigWalk.h"
#include "runner/formats/assimp/ImportChild.h"

namespace orvane::runner {

namespace {

// Points are kept as the file has them: joining equal points would merge
// corners that only differed in attributes the scene does not hold.
constexpr unsigned kSteps = aiProcess_ValidateDataStructure;

void Configure(Assimp::Importer& importer) {
  // Joints parent joints, without helper nodes for FBX pivots.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
}

RigImport FromScene(const aiScene* scene, const Assimp::Importer& importer,
                    const std::string& source) {
  if (!scene || !scene->mRootNode) {
    Fail(source, std::string("cannot read the file: ") + importer.GetErrorString());
  }
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) Fail(source, "the file holds no complete scene");
  return ApplyRigRules(ReadRawRig(*scene, source));
}

RigImport ImportHere(const std::string& path) {
  Assimp::Importer importer;
  Configure(importer);
  // Files that name other files (a .gltf's buffers) are read from disk.
  return FromScene(importer.ReadFile(path, kSteps), importer, path);
}

}  // namespace

RigImport ImportRig(const std::string& path) {
  // Read the bytes ourselves so that a missing file gets the runner's message.
  ReadTextFile(path);
  ImportInChildFirst(path, [&] { ImportHere(path); });
  return ImportHere(path);
}

RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source) {
  Assimp::Importer importer;
  Configure(importer);
  const aiScene* scene =
      importer.ReadFileFromMemory(bytes.data(), bytes.size(), kSteps, hint.c_str());
  return FromScene(scene, importer, source);
}

}  // namespace orvane::runner
