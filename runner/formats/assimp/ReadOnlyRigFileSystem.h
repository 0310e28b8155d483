// What the ways assimp reaches a rig's files have in common: reading only,
// and keeping the first file refused and the first one missing.
#pragma once

#include <assimp/IOSystem.hpp>
#include <string>

namespace orvane::runner {

// An assimp IO system that refuses writes, deletes and folder changes and
// keeps, for the rig named source in messages, the first refusal and the
// first missing file. A derived class decides which files it may open and
// opens them; its Open asks Refused first. Close deletes the stream.
class ReadOnlyRigFileSystem : public Assimp::IOSystem {
 public:
  char getOsSeparator() const override { return '/'; }
  void Close(Assimp::IOStream* stream) override;
  bool CreateDirectory(const std::string&) override { return false; }
  bool ChangeDirectory(const std::string&) override { return false; }
  bool DeleteFile(const std::string&) override { return false; }

  // "source: <what>" of the first file refused, or "" when none was.
  const std::string& Refusal() const { return refusal_; }
  // "source: <what>" of the first file asked for that does not exist, or "".
  const std::string& Missing() const { return missing_; }

 protected:
  explicit ReadOnlyRigFileSystem(std::string source) : source_(std::move(source)) {}

  // Whether a file asked for in mode may not be opened: allowed says the
  // file may be read, why is why not ("" for a file that is missing), and
  // named is the file as the rig refers to it. Keeps the first refusal (a
  // write asked of an allowed file is one) and the first missing file; true
  // when Open must answer null. Costs a string copy when it keeps one.
  bool Refused(bool allowed, const char* mode, const std::string& why, const std::string& named);

  // Keeps why as the refusal when none is kept yet.
  void Refuse(const std::string& why);

  const std::string& Source() const { return source_; }

 private:
  std::string source_;
  std::string refusal_, missing_;
};

}  // namespace orvane::runner
