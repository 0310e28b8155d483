/*
 * Reads and replaces whole files through the file system and POSIX calls, turning failures to read
 * or write into InputError with the path in front. A write goes to a temporary file first and
 * reaches its target only by the final rename.
 */
#include "tools/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace orvane::tools {

namespace fs = std::filesystem;

std::string ReadTextFile(const std::string& path) {
  std::error_code ec;
  // Checked first because opening a directory as a stream can succeed on Linux and fail only at
  // the read.
  if (fs::is_directory(path, ec)) throw InputError(path + ": is a directory, not a scene file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return text.str();
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
  const fs::path target(path);
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  // The temporary file stands in the target's own directory because rename cannot move a file
  // across file systems.
  std::string pattern = (directory / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw InputError(path + ": cannot write: " + std::strerror(errno));
  const std::string temporary = pattern;
  auto fail = [&](const std::string& what) {
    std::remove(temporary.c_str());
    throw InputError(path + ": cannot write: " + what);
  };
  size_t written = 0;
  while (written < text.size()) {
    // write may take only part of the text, so each round continues from written; an interrupted
    // call is simply repeated.
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before close, which may overwrite errno.
      std::string reason = std::strerror(errno);
      close(fd);
      fail(reason);
    }
    written += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) fail(std::strerror(errno));
  // mkstemp makes the file private; a scene file gets the usual mode.
  std::error_code ec;
  fs::permissions(temporary,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  ec);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail(std::strerror(errno));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent compares the files themselves, so links to one file match, but it needs existing
  // paths.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

}  // namespace orvane::tools
