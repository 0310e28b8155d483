/*
 * Opens files on disk for assimp, confined to the rig's folder. A name is resolved to its real
 * path and checked there by Allowed, which both Exists and Open use. Open then opens that resolved
 * path, checks the descriptor itself, and wraps it in a stream that owns it.
 */
#include "runner/formats/assimp/RigFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "runner/common/InputError.h"
#include "runner/common/Limits.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace fs = std::filesystem;

namespace {

// A file opened for reading, read straight through stdio.
class RigFileStream : public Assimp::IOStream {
 public:
  // Takes over the file and closes it when destroyed; the size is the one measured at opening.
  RigFileStream(std::FILE* file, size_t size) : file_(file), size_(size) {}
  ~RigFileStream() override { std::fclose(file_); }
  size_t Read(void* buffer, size_t size, size_t count) override {
    return std::fread(buffer, size, count, file_);
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const int whence = origin == aiOrigin_SET   ? SEEK_SET
                       : origin == aiOrigin_CUR ? SEEK_CUR
                                                : SEEK_END;
    return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? aiReturn_SUCCESS
                                                                  : aiReturn_FAILURE;
  }
  size_t Tell() const override {
    const off_t at = ftello(file_);
    return at < 0 ? 0 : static_cast<size_t>(at);
  }
  size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  std::FILE* file_;
  size_t size_;
};

// Compares whole path components, so "/rigs/ab" is not inside "/rigs/a" as a plain text comparison
// would have it. Both paths must already be resolved.
bool Inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// Rounds up, so a file one byte past a limit of 1 MB is shown as "2 MB" and not as the limit
// itself.
std::string Megabytes(unsigned long long bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

RigFileSystem::RigFileSystem(const std::string& rig, std::string source)
    : ReadOnlyRigFileSystem(std::move(source)) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(rig, ec);
  // Kept unresolved for messages, so that names appear relative to the folder as it was given;
  // folder_ is the resolved one that the containment check needs.
  given_ = absolute.parent_path();
  rig_ = fs::weakly_canonical(absolute, ec);
  folder_ = rig_.parent_path();
}

fs::path RigFileSystem::Allowed(const char* file, std::string& why) const {
  std::error_code ec;
  const fs::path asked = fs::absolute(file, ec);
  const fs::path real = fs::weakly_canonical(asked, ec);
  // The rig file itself passes through here too, and its messages then leave out "refers to".
  const bool self = !ec && real == rig_;
  const std::string named =
      self ? std::string()
           : " refers to " + Quote(asked.lexically_relative(given_).generic_string()) + ",";
  const std::string opening = self ? ": is" : named + " which is";
  if (ec) {
    why = "";  // a missing folder on the way: assimp says what it lacks
    return {};
  }
  // Tested on the resolved path, so a link in the folder that leads elsewhere is refused. It comes
  // before stat, so an outside name is reported as outside whether or not it exists.
  if (!Inside(real, folder_)) {
    why = Source() + named + " outside the rig's folder (only files in " +
          Printable(folder_.string()) + " and below are read)";
    return {};
  }
  struct stat status {};
  if (stat(real.c_str(), &status) != 0) {
    why = "";  // missing: assimp says what it lacks
    return {};
  }
  if (S_ISDIR(status.st_mode)) {
    why = Source() + opening + " a directory, not a file";
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    why = Source() + opening + " not a regular file (a FIFO, a device...)";
    return {};
  }
  const unsigned long long limit = static_cast<unsigned long long>(Limits().fileMegabytes) << 20;
  if (static_cast<unsigned long long>(status.st_size) > limit) {
    why = Source() + opening + " " + Megabytes(static_cast<unsigned long long>(status.st_size)) +
          ", past the limit of " + Megabytes(limit) +
          " for a file (--file-size or ORVANE_FILE_SIZE raises it)";
    return {};
  }
  // Returns the resolved path, so that Open opens what was checked here and does not follow the
  // asked name again.
  return real;
}

bool RigFileSystem::Exists(const char* file) const {
  std::string why;
  return !Allowed(file, why).empty();
}

Assimp::IOStream* RigFileSystem::Open(const char* file, const char* mode) {
  std::string why;
  const fs::path real = Allowed(file, why);
  std::string named;
  if (real.empty()) {
    std::error_code ec;
    named = Quote(fs::absolute(file, ec).lexically_relative(given_).generic_string());
  }
  if (Refused(!real.empty(), mode, why, named)) return nullptr;
  // Opened without blocking and checked again: what was checked above may
  // have been swapped for a FIFO since.
  const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  // fstat describes the file actually opened, whatever its name points to by now, and also gives
  // the size the stream reports.
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (fd >= 0) close(fd);
    Refuse(Source() + ": cannot open " + Quote(real.string()));
    return nullptr;
  }
  // Non-blocking mode was only for the opening; reads go back to the normal mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd, "rb");
  if (!stream) {
    // Until fdopen succeeds the descriptor belongs to this function; afterwards the stream's
    // fclose closes it.
    close(fd);
    return nullptr;
  }
  return new RigFileStream(stream, static_cast<size_t>(status.st_size));
}

}  // namespace orvane::runner
