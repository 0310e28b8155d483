#include "runner/formats/FileFormats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "runner/common/Files.h"
#include "runner/formats/assimp/ImportChild.h"
#include "runner/formats/assimp/RigImport.h"
#include "runner/formats/gltf/GltfAccessorsCheck.h"
#include "runner/formats/gltf/GltfBinaryHeaderCheck.h"
#include "runner/formats/gltf/GltfExtensionsCheck.h"
#include "runner/formats/gltf/GltfLimits.h"
#include "runner/formats/gltf/GltfNodeDepthCheck.h"
#include "runner/formats/gltf/GltfRotationsCheck.h"
#include "runner/formats/gltf/GltfSkinsCheck.h"
#include "runner/formats/gltf/GltfSourceClips.h"
#include "runner/formats/gltf/GltfSourceRead.h"
#include "runner/formats/gltf/GltfWeightsCheck.h"
#include "runner/formats/gltf/GltfWrite.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/formats/json/SceneJsonWrite.h"
#include "runner/formats/rig/CarriedNote.h"

namespace orvane::runner {

namespace {

SceneInput ReadSceneFile(const std::string& path) {
  return {ReadSceneText(ReadTextFile(path), path), {}, {}};
}

SceneInput ReadRigFile(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext != ".gltf" && ext != ".glb") {
    RigImport rig = ImportRig(path);
    NoteCarried(rig.report, rig.record);
    return {std::move(rig.record), std::move(rig.report), std::move(rig.source)};
  }
  // The glTF file read with the glTF library in the import child before
  // assimp reads it, and checked there, where assimp's own refusal would
  // not say why or assimp would drop what it cannot use (skin weights,
  // rotations); then what assimp does not read of it goes into the raw rig
  // before the rules: the clips as the file defines them, extras,
  // extensions, cameras and lights.
  std::shared_ptr<const tinygltf::Model> model;
  std::vector<std::string> loadNotes;
  const auto before = [&] {
    if (ext == ".glb") CheckGlbHeader(path, Printable(path));
    model = LoadGltfSource(path, loadNotes);
    if (!model) return;
    CheckGltfExtensionsRequired(*model, Printable(path));
    CheckGltfAccessors(*model, Printable(path));
    CheckGltfSkins(*model, Printable(path));
    CheckGltfNodeDepth(*model, Printable(path));
    CheckGltfWeights(*model, Printable(path));
    CheckGltfRotations(*model, Printable(path));
  };
  const auto after = [&](RawRig& raw) {
    raw.notCarried.insert(raw.notCarried.end(), loadNotes.begin(), loadNotes.end());
    if (!model) return;
    raw.clips = ReadGltfClips(*model, raw.notCarried);
    ReadGltfSource(*model, raw, raw.notCarried);
  };
  RigImport rig = ImportRig(path, after, before);
  NoteCarried(rig.report, rig.record);
  return {std::move(rig.record), std::move(rig.report), std::move(rig.source)};
}

std::string WriteSceneFile(const SceneRecord& record) { return WriteSceneText(record); }

std::string WriteGlb(const SceneRecord& record) { return WriteGltf(record, true); }

std::string WriteGltfText(const SceneRecord& record) { return WriteGltf(record, false); }

void ReadBackSceneFile(const std::string& bytes, const std::string& source) {
  ReadSceneText(bytes, source);
}

// A glTF is read back in an import child: the rig rules build clips in
// the host's scene, which holds the scene being written.
void ReadBackGltf(const std::string& bytes, const char* hint, const std::string& source) {
  RunImportChild(source, [&] {
    ImportRigFromMemory(bytes, hint, source);
    return std::string();
  });
}

void ReadBackGlb(const std::string& bytes, const std::string& source) {
  ReadBackGltf(bytes, "glb", source);
}

void ReadBackGltfText(const std::string& bytes, const std::string& source) {
  ReadBackGltf(bytes, "gltf", source);
}

// Rig files are every format assimp reads with skins; help names the usual.
constexpr char kRigFile[] = "a rig file (FBX, glTF, Collada, X...)";

}  // namespace

std::string ExtensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const std::vector<FileFormat>& FileFormats() {
  // extension, read as, written as, reader, writer, limits, read back
  static const std::vector<FileFormat> formats = {
      {".json", "a scene file", "the scene format", &ReadSceneFile, &WriteSceneFile, nullptr,
       &ReadBackSceneFile},
      {".glb", kRigFile, "glTF", &ReadRigFile, &WriteGlb, &CheckGltfLimits, &ReadBackGlb},
      {".gltf", kRigFile, "glTF", &ReadRigFile, &WriteGltfText, &CheckGltfLimits,
       &ReadBackGltfText},
      {"", kRigFile, nullptr, &ReadRigFile, nullptr, nullptr, nullptr},
  };
  return formats;
}

const FileFormat& FormatOf(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  const std::vector<FileFormat>& formats = FileFormats();
  auto it = std::find_if(formats.begin(), formats.end() - 1,
                         [&](const FileFormat& f) { return ext == f.extension; });
  return *it;
}

std::string WrittenFormatsText() {
  // Rows of one format in a row are said together: ".glb or .gltf for glTF".
  std::string text;
  const std::vector<FileFormat>& formats = FileFormats();
  for (size_t i = 0; i < formats.size();) {
    if (!formats[i].write) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < formats.size() && formats[end].write &&
           std::string(formats[end].writtenAs) == formats[i].writtenAs) {
      ++end;
    }
    text += text.empty() ? "" : ", ";
    for (size_t k = i; k < end; ++k) {
      text += std::string(k == i ? "" : k + 1 == end ? " or " : ", ") + formats[k].extension;
    }
    text += std::string(" for ") + formats[i].writtenAs;
    i = end;
  }
  return text;
}

std::string ReadFormatsText() {
  // Each way of reading once, with the extensions that pick it; the last
  // row's way is every other extension's.
  std::string text;
  const std::vector<FileFormat>& formats = FileFormats();
  for (const FileFormat& f : formats) {
    if (!*f.extension || f.read == formats.back().read) continue;
    text += std::string(text.empty() ? "" : ", ") + f.readAs + " (" + f.extension + ")";
  }
  return text + " or " + formats.back().readAs;
}

}  // namespace orvane::runner
