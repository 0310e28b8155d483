/*
 * Answers assimp's file requests from a map of names to bytes. Exists and Open share one check,
 * Allowed, so they agree on which names can be read; Open then hands the outcome to the base
 * class's Refused, which keeps it for the import report.
 */
#include "runner/formats/assimp/MemoryRigFileSystem.h"

#include <assimp/MemoryIOWrapper.h>

#include <filesystem>

#include "runner/common/Limits.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace fs = std::filesystem;

MemoryRigFileSystem::MemoryRigFileSystem(std::map<std::string, std::string> files,
                                         std::string source)
    : ReadOnlyRigFileSystem(std::move(source)), files_(std::move(files)) {}

const std::string* MemoryRigFileSystem::Allowed(const char* file, std::string& why) const {
  // Normalising turns "tex/../a.png" and "./a.png" into "a.png", the form looked up in the map,
  // and leaves a ".." at the front only when the name climbs out.
  const fs::path asked = fs::path(file).lexically_normal();
  const std::string named = " refers to " + Quote(asked.generic_string()) + ",";
  if (asked.is_absolute() || asked.has_root_name() || asked.has_root_directory() ||
      (!asked.empty() && *asked.begin() == "..")) {
    why = Source() + named + " outside the rig's folder (only the files given with it are read)";
    return nullptr;
  }
  const auto found = files_.find(asked.generic_string());
  if (found == files_.end()) {
    why = "";
    return nullptr;
  }
  // Widened before the shift so that it is done in 64 bits; a file of exactly the limit passes.
  const unsigned long long limit = static_cast<unsigned long long>(Limits().fileMegabytes) << 20;
  if (found->second.size() > limit) {
    why = Source() + named + " which is past the limit of " + std::to_string(limit >> 20) +
          " MB for a file (--file-size or ORVANE_FILE_SIZE raises it)";
    return nullptr;
  }
  return &found->second;
}

bool MemoryRigFileSystem::Exists(const char* file) const {
  std::string why;
  return Allowed(file, why) != nullptr;
}

Assimp::IOStream* MemoryRigFileSystem::Open(const char* file, const char* mode) {
  std::string why;
  const std::string* bytes = Allowed(file, why);
  if (Refused(bytes != nullptr, mode, why,
              bytes ? std::string() : Quote(fs::path(file).lexically_normal().generic_string()))) {
    return nullptr;
  }
  // The stream reads the map's own bytes without owning them, so this object must outlive it.
  return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace orvane::runner
