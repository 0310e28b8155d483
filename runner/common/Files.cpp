#include "runner/common/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace orvane::runner {

namespace fs = std::filesystem;

std::string ReadTextFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    throw InputError(Printable(path) + ": is a directory, not a scene file");
  }
  // A FIFO or a device would block the read or never end.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw InputError(Printable(path) + ": is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(Printable(path) + ": cannot open: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError(Printable(path) + ": cannot read: " + std::strerror(errno));
  return text.str();
}

fs::path OutputTarget(const std::string& path) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    throw InputError(Printable(path) + ": cannot write: " + ec.message());
  }
  if (!fs::exists(link)) return fs::path(path);
  fs::path target(path);
  if (fs::is_symlink(link)) {
    target = fs::canonical(path, ec);
    if (ec) {
      throw InputError(Printable(path) +
                       ": cannot write: a symbolic link to nothing that exists (" + ec.message() +
                       ")");
    }
  }
  const fs::file_status status = fs::status(target, ec);
  if (!fs::is_regular_file(status)) {
    throw InputError(Printable(path) + ": cannot write: " +
                     (fs::is_directory(status) ? "it is a directory"
                                               : "it is not a regular file (a device, a FIFO...)") +
                     "; give a new path or a regular file");
  }
  return target;
}

void CheckOutputPath(const std::string& path) { OutputTarget(path); }

void WriteFileAtomically(const std::string& path, const std::string& text) {
  const fs::path target = OutputTarget(path);
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  std::string pattern = (directory / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw InputError(Printable(path) + ": cannot write: " + std::strerror(errno));
  const std::string temporary = pattern;
  auto fail = [&](const std::string& what) {
    std::remove(temporary.c_str());
    throw InputError(Printable(path) + ": cannot write: " + what);
  };
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  if (std::rename(temporary.c_str(), target.c_str()) != 0) fail(std::strerror(errno));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

}  // namespace orvane::runner

namespace orvane::runner {

std::string ModulePath(const std::string& path) {
  if (path.empty() || path.find('/') != std::string::npos) return path;
  return "./" + path;
}

}  // namespace orvane::runner
