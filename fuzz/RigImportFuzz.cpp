// Fuzz target for rig files: the first byte of an input picks the format
// hint (RigHints.h), the rest is the file, read through the assimp importer.
// Refusal is an InputError; a file that imports is built into the host's
// scene (which may refuse it with an InputError too), one of its bones
// chosen from a hash of the input is selected, the Orvane command runs
// through the plug-in loader, and the resulting scene is written as glTF
// and in the scene format as the runner writes them: what is written must
// read back and build in the host (a writer may refuse, before writing, a
// scene that its format's reader would refuse). Any other exception, a crash, a
// sanitizer report or a hang is a defect, which the fuzzer reports (but
// leaks inside assimp, below).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/Host.h"
#include "fuzz/RigHints.h"
#include "runner/common/InputError.h"
#include "runner/formats/SceneFiles.h"
#include "runner/formats/assimp/RigImport.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/record/HostSceneRecord.h"

namespace {

using namespace orvane::runner;

std::unique_ptr<host::Plugin> plugin;

[[noreturn]] void Defect(const std::string& what) {
  std::fprintf(stderr, "defect: %s\n", what.c_str());
  std::abort();
}

uint64_t Hash(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  return hash ^ (hash >> 33);
}

// Every bone of every chain of the record, by name.
std::vector<std::string> Bones(const SceneRecord& record) {
  std::vector<std::string> bones;
  for (const ObjectRecord& o : record.objects) {
    if (o.kind != ObjectKind::kChain) continue;
    for (const ElementRecord& b : o.chain.bones) bones.push_back(b.name);
  }
  return bones;
}

}  // namespace

// Assimp (a system library, not instrumented) leaks some of its own
// allocations on malformed files, e.g. in its MD5 reader, and those it had
// zlib make to inflate compressed data; leaks of allocations made within
// either are not reported, every other leak is.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\nleak:libz.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plugin = std::make_unique<host::Plugin>(ORVANE_MODULE_PATH);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string hint = orvane::fuzz::RigHint(data[0]);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string source = "input." + hint;
  RigImport rig;
  try {
    rig = ImportRigFromMemory(bytes, hint, source);
  } catch (const InputError&) {
    return 0;  // refused with a message, as it must be
  }
  const uint64_t hash = Hash(bytes);
  const std::vector<std::string> bones = Bones(rig.record);
  if (!bones.empty()) {
    rig.record.selection.items.push_back({bones[hash % bones.size()], false, std::nullopt});
  }
  try {
    BuildHostScene(rig.record, source);
  } catch (const InputError&) {
    return 0;  // a rig the host cannot hold, refused with a message
  }
  plugin->Run("Orvane");  // a refusal is logged; the scene must still write and read back
  // Both written formats, from the host's scene after the run, as the
  // runner writes them: each reads back, or is refused before writing with
  // the rule its reader would refuse it by.
  const bool binary = (hash >> 32) & 1;
  const std::string gltfName = binary ? "written.glb" : "written.gltf";
  std::string gltf, json;
  auto written = [&](const std::string& name, std::string& bytes) {
    try {
      // The file's clips are made on its own scene: written without them.
      bytes = FormatSceneOutput(name, rig.record, {});
    } catch (const InputError& e) {
      if (std::string(e.what()).find(": not written: the file would not read back: ") ==
          std::string::npos) {
        Defect("the scene does not write as " + name + ": " + e.what());
      }
    }
  };
  written(gltfName, gltf);
  written("written.json", json);
  // What is written reads back and builds in the host as a file given to
  // the runner does.
  if (!gltf.empty()) {
    try {
      BuildHostScene(ImportRigFromMemory(gltf, binary ? "glb" : "gltf", gltfName).record, gltfName);
    } catch (const InputError& e) {
      Defect(std::string("the written glTF does not read back: ") + e.what());
    }
  }
  if (!json.empty()) {
    try {
      BuildHostScene(ReadSceneText(json, "written.json"), "written.json");
    } catch (const InputError& e) {
      Defect(std::string("the written scene file does not read back: ") + e.what());
    }
  }
  return 0;
}
