// The one way assimp reaches the files of a rig: only regular files in the
// rig's own folder and below, each within a size limit.
#pragma once

#include <assimp/IOSystem.hpp>
#include <filesystem>
#include <string>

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
class RigFileSystem : public Assimp::IOSystem {
 public:
  RigFileSystem(const std::string& rig, std::string source);

  bool Exists(const char* file) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
  void Close(Assimp::IOStream* stream) override;
  bool CreateDirectory(const std::string&) override { return false; }
  bool ChangeDirectory(const std::string&) override { return false; }
  bool DeleteFile(const std::string&) override { return false; }

  // "source: <what>" of the first file refused, or "" when none was.
  const std::string& Refusal() const { return refusal_; }
  // "source: <what>" of the first file asked for that does not exist, or "".
  const std::string& Missing() const { return missing_; }

 private:
  // The real path of file when it may be opened, else "" with why.
  std::filesystem::path Allowed(const char* file, std::string& why) const;

  std::filesystem::path folder_;  // real path of the rig's folder
  std::filesystem::path given_;   // the rig's folder as given, made absolute
  std::filesystem::path rig_;     // real path of the rig file
  std::string source_;
  std::string refusal_, missing_;
};

}  // namespace orvane::runner
