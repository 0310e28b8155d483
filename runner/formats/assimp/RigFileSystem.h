// The one way assimp reaches the files of a rig: only regular files in the
// rig's own folder and below, each within a size limit.
#pragma once

#include <filesystem>
#include <string>

#include "runner/formats/assimp/ReadOnlyRigFileSystem.h"

namespace orvane::runner {

// An assimp IO system for the rig file at rig (named source in messages).
// Opens for reading only, and only a regular file (not a FIFO, a device or
// a directory, which are refused before they are opened for good, so that
// nothing blocks) whose real path, every link and ".." resolved, lies in
// the rig's own folder or below, and whose size is at most
// Limits().fileMegabytes. Each refusal is kept, the first one's message
// naming the file as the rig refers to it; Exists answers false for what
// Open would refuse. Writes, deletes and folder changes are refused. Costs
// a few system calls an open; reads go straight to the file.
class RigFileSystem : public ReadOnlyRigFileSystem {
 public:
  RigFileSystem(const std::string& rig, std::string source);

  bool Exists(const char* file) const override;
  Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

 private:
  // The real path of file when it may be opened, else "" with why.
  std::filesystem::path Allowed(const char* file, std::string& why) const;

  std::filesystem::path folder_;  // real path of the rig's folder
  std::filesystem::path given_;   // the rig's folder as given, made absolute
  std::filesystem::path rig_;     // real path of the rig file
};

}  // namespace orvane::runner
