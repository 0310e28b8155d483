// The way assimp reaches the files of a rig read from memory: the rig's
// folder is the files given with it, by the rules of the rig's folder on
// disk (RigFileSystem).
#pragma once

#include <map>
#include <string>

#include "runner/formats/assimp/ReadOnlyRigFileSystem.h"

namespace orvane::runner {

// An assimp IO system for a rig in memory (named source in messages) whose
// folder holds files (relative name, '/'-separated, to bytes). Opens for
// reading only, and only a file of files: a name that climbs out of the
// folder ("..") or is absolute is refused as outside the rig's folder, one
// past Limits().fileMegabytes as too big, one not held is missing. Each
// refusal is kept, the first one's message naming the file as the rig
// refers to it; Exists answers false for what Open would not open. The rig
// itself is served by assimp's own memory reader, which hands every other
// name here. Writes, deletes and folder changes are refused. Costs a look-up
// an open; the bytes are read where they are, not copied.
class MemoryRigFileSystem : public ReadOnlyRigFileSystem {
 public:
  MemoryRigFileSystem(std::map<std::string, std::string> files, std::string source);

  bool Exists(const char* file) const override;
  Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

 private:
  // The file's bytes when it may be opened, else null with why ("" for a
  // file not held).
  const std::string* Allowed(const char* file, std::string& why) const;

  std::map<std::string, std::string> files_;
};

}  // namespace orvane::runner
