// Reading rig files through assimp: assimp reads the file, the walk fills a
// raw rig, the rig rules make the scene record.
#include "runner/formats/assimp/RigImport.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <new>
#include <unordered_map>
#include <vector>

#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/formats/assimp/AssimpRigWalk.h"
#include "runner/formats/assimp/ColladaClipNames.h"
#include "runner/formats/assimp/ColladaSkinFacts.h"
#include "runner/formats/assimp/FbxClipStarts.h"
#include "runner/formats/assimp/ImportChild.h"
#include "runner/formats/assimp/MemoryRigFileSystem.h"
#include "runner/formats/assimp/RigFileSystem.h"
#include "runner/formats/rig/RawRigBytes.h"

namespace orvane::runner {

namespace {

// Points are kept as the file has them: joining equal points would merge
// corners that only differed in attributes the scene does not hold. The
// structure check follows the reading (CheckStructure).
constexpr unsigned kSteps = 0;

void Configure(Assimp::Importer& importer) {
  // Joints parent joints, without helper nodes for FBX pivots.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  // Collada nodes keep the names the file gives them, not <armature>_<bone>.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
}

// The checks of assimp's structure check on a mesh's bones, done in one
// pass: assimp's own compares every bone's name with every other's, which
// costs bones squared on a skeleton of many joints. "" when they hold.
std::string BonesProblem(const aiMesh& mesh, unsigned m) {
  std::unordered_map<std::string, unsigned> seen;
  seen.reserve(mesh.mNumBones);
  const std::string where = "aiScene::mMeshes[" + std::to_string(m) + "]->mBones[";
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    const aiBone* bone = mesh.mBones[b];
    const std::string at = where + std::to_string(b) + "]";
    if (!bone) return at + " is nullptr";
    if (bone->mName.length >= MAXLEN || bone->mName.data[bone->mName.length] != '\0') {
      return at + "->mName is not a string";
    }
    if (bone->mNumWeights && !bone->mWeights) return at + "->mWeights is nullptr";
    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
      if (bone->mWeights[w].mVertexId >= mesh.mNumVertices)
        return at + ": vertex index out of range";
    }
    const auto [first, added] = seen.emplace(std::string(bone->mName.C_Str()), b);
    if (!added) {
      return where + std::to_string(first->second) + "], name = \"" + bone->mName.C_Str() +
             "\" has the same name as mBones[" + std::to_string(b) + "]";
    }
  }
  return "";
}

// assimp's structure check on everything but the clips, which the rig rules
// check themselves, repairing what a reader may leave (a key past the
// clip's stated duration) instead of refusing the file for it, and the
// meshes' bones, which BonesProblem checks in one pass. problem says why a
// scene is refused by the bones' check (null then).
const aiScene* CheckStructure(Assimp::Importer& importer, const aiScene* read,
                              std::string& problem) {
  if (!read) return nullptr;
  aiScene* scene = const_cast<aiScene*>(read);
  aiAnimation** animations = scene->mAnimations;
  const unsigned count = scene->mNumAnimations;
  scene->mAnimations = nullptr;
  scene->mNumAnimations = 0;
  // Each mesh's bones, held aside while assimp checks the rest.
  std::vector<std::pair<aiBone**, unsigned>> bones;
  for (unsigned m = 0; scene->mMeshes && m < scene->mNumMeshes; ++m) {
    aiMesh* mesh = scene->mMeshes[m];
    bones.emplace_back(mesh ? mesh->mBones : nullptr, mesh ? mesh->mNumBones : 0);
    if (!mesh) continue;
    mesh->mBones = nullptr;
    mesh->mNumBones = 0;
  }
  auto freeHeld = [&] {
    for (unsigned a = 0; animations && a < count; ++a) delete animations[a];
    delete[] animations;
    for (auto& [list, n] : bones) {
      for (unsigned b = 0; list && b < n; ++b) delete list[b];
      delete[] list;
    }
  };
  const aiScene* checked = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure);
  if (!checked) {
    // The importer freed the scene without its clips and bones: they are ours.
    freeHeld();
    return nullptr;
  }
  scene->mAnimations = animations;
  scene->mNumAnimations = count;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    scene->mMeshes[m]->mBones = bones[m].first;
    scene->mMeshes[m]->mNumBones = bones[m].second;
  }
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    if (mesh.mNumBones && !mesh.mBones) problem = "aiMesh::mBones is nullptr";
    if (problem.empty()) problem = BonesProblem(mesh, m);
    if (!problem.empty()) return nullptr;
  }
  return checked;
}

// The scene assimp read, or the refusal of its reader with its cause.
const aiScene& CheckScene(const aiScene* scene, const Assimp::Importer& importer,
                          const std::string& source, const std::string& problem) {
  if (!problem.empty()) Fail(source, "cannot read the file: " + problem);
  if (!scene || !scene->mRootNode) {
    const std::string error = importer.GetErrorString();
    // assimp's readers catch an allocation failure as any other error.
    if (error.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
    Fail(source, "cannot read the file: " + error);
  }
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) Fail(source, "the file holds no complete scene");
  return *scene;
}

bool IsCollada(const RawRig& raw) { return raw.format.rfind("Collada", 0) == 0; }

bool IsFbx(const RawRig& raw) { return raw.format.rfind("Autodesk FBX", 0) == 0; }

// The bytes of the file at path, read through files; "" when it cannot be
// read again.
std::string ReadAgain(Assimp::IOSystem& files, const std::string& path) {
  Assimp::IOStream* stream = files.Open(path.c_str(), "rb");
  if (!stream) return std::string();
  std::string bytes(stream->FileSize(), '\0');
  const size_t read = bytes.empty() ? 0 : stream->Read(bytes.data(), 1, bytes.size());
  files.Close(stream);
  bytes.resize(read);
  return bytes;
}

// The raw rig of the file at path, every file it names read through a
// RigFileSystem.
RawRig ReadRigFile(const std::string& path) {
  Assimp::Importer importer;
  Configure(importer);
  auto* files = new RigFileSystem(path, Printable(path));
  importer.SetIOHandler(files);  // the importer owns it
  std::string problem;
  const aiScene* scene = CheckStructure(importer, importer.ReadFile(path, kSteps), problem);
  // A file refused is refused even where the reader went on without it.
  if (!files->Refusal().empty()) throw InputError(files->Refusal());
  if ((!scene || !scene->mRootNode) && !files->Missing().empty()) {
    Fail(path, "cannot read the file: " + std::string(importer.GetErrorString()) + " (" +
                   files->Missing().substr(Printable(path).size() + 1) + ")");
  }
  // Textures are read through the same IO system, relative to the rig's folder.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  RawRig raw = ReadRawRig(CheckScene(scene, importer, path, problem), path, files,
                          folder.empty() ? "." : folder.string());
  if (IsCollada(raw)) {
    const std::string text = ReadAgain(*files, path);
    AddColladaSkinFacts(text, raw);
    NameColladaClips(text, raw);
  }
  if (IsFbx(raw) && !raw.clips.empty()) RestoreFbxClipStarts(ReadAgain(*files, path), raw);
  return raw;
}

}  // namespace

RigImport ImportRig(const std::string& path, const std::function<void(RawRig&)>& inChild,
                    const std::function<void()>& beforeRead) {
  // The runner's own messages for a path that is no readable file.
  CheckInputFile(path);
  const std::string bytes = RunImportChild(path, [&] {
    if (beforeRead) beforeRead();
    RawRig raw = ReadRigFile(path);
    if (inChild) inChild(raw);
    return WriteRawRigBytes(raw);
  });
  RawRig raw = ReadRawRigBytes(bytes, path);
  RigImport rig = ApplyRigRules(raw);
  rig.source.raw = std::move(raw);
  return rig;
}

RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source) {
  Assimp::Importer importer;
  Configure(importer);
  // Every file but the rig itself, which assimp serves from bytes, through
  // an IO system of the rig's folder in memory, which holds no other file.
  auto* files = new MemoryRigFileSystem({}, source);
  importer.SetIOHandler(files);  // the importer owns it
  std::string problem;
  const aiScene* scene = CheckStructure(
      importer, importer.ReadFileFromMemory(bytes.data(), bytes.size(), kSteps, hint.c_str()),
      problem);
  if (!files->Refusal().empty()) throw InputError(files->Refusal());
  if ((!scene || !scene->mRootNode) && !files->Missing().empty()) {
    Fail(source, "cannot read the file: " + std::string(importer.GetErrorString()) + " (" +
                     files->Missing().substr(source.size() + 1) + ")");
  }
  try {
    RawRig raw = ReadRawRig(CheckScene(scene, importer, source, problem), source);
    if (IsCollada(raw)) {
      AddColladaSkinFacts(bytes, raw);
      NameColladaClips(bytes, raw);
    }
    if (IsFbx(raw)) RestoreFbxClipStarts(bytes, raw);
    return ApplyRigRules(raw);
  } catch (const std::bad_alloc&) {
    Fail(source, "cannot read the file: its import ran out of memory");
  }
}

}  // namespace orvane::runner
