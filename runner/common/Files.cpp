#include "runner/common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "runner/common/RemoveOnInterrupt.h"

namespace orvane::runner {

namespace fs = std::filesystem;

void CheckInputFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) throw InputError(Printable(path) + ": is a directory, not a file");
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw InputError(Printable(path) + ": is not a regular file");
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError(Printable(path) + ": cannot open: " + std::strerror(errno));
  close(fd);
}

std::string ReadTextFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    throw InputError(Printable(path) + ": is a directory, not a file");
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

namespace {

// Where an output goes and what is there now.
struct OutputTarget {
  fs::path path;        // the file written: path itself, or where its link leads
  bool exists = false;  // a regular file is there now
  struct stat now {};   // when it exists
};

std::string CannotWrite(const std::string& path, const std::string& why) {
  return Printable(path) + ": cannot write: " + why;
}

// The folder a new file of target's name goes into, checked.
void CheckFolder(const std::string& path, const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    throw InputError(
        CannotWrite(path, "the folder " + Printable(folder.string()) + " does not exist"));
  }
  if (!fs::is_directory(status)) {
    throw InputError(CannotWrite(path, Printable(folder.string()) + " is not a folder"));
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw InputError(CannotWrite(path, "no file can be made in the folder " +
                                           Printable(folder.string()) + " (" +
                                           std::strerror(errno) + ")"));
  }
}

OutputTarget FindOutputTarget(const std::string& path, bool force) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(path, ec);
  // A missing folder, or a file where one would be, is told below.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    throw InputError(CannotWrite(path, ec.message()));
  }
  OutputTarget target;
  target.path = fs::path(path);
  if (!fs::exists(link)) {
    CheckFolder(path, target.path);
    return target;
  }
  if (fs::is_symlink(link)) {
    target.path = fs::canonical(path, ec);
    if (ec) {
      throw InputError(
          CannotWrite(path, "a symbolic link to nothing that exists (" + ec.message() + ")"));
    }
  }
  const fs::file_status status = fs::status(target.path, ec);
  if (!fs::is_regular_file(status)) {
    throw InputError(CannotWrite(
        path,
        std::string(fs::is_directory(status) ? "it is a directory"
                                             : "it is not a regular file (a device, a FIFO...)") +
            "; give a new path or a regular file"));
  }
  if (stat(target.path.c_str(), &target.now) != 0) {
    throw InputError(CannotWrite(path, std::strerror(errno)));
  }
  target.exists = true;
  // Root may write anything: a file without any write permission is
  // read-only all the same.
  const bool readOnly = access(target.path.c_str(), W_OK) != 0 || (target.now.st_mode & 0222) == 0;
  if (readOnly && !force) {
    throw InputError(CannotWrite(path, "it is read-only (give --force to replace it)"));
  }
  if (target.now.st_nlink > 1) {
    if (!force) {
      throw InputError(CannotWrite(
          path, "it has " + std::to_string(target.now.st_nlink) +
                    " hard links, and replacing it would split them (give --force to write "
                    "it in place, through every link)"));
    }
    if (access(target.path.c_str(), W_OK) != 0) {
      throw InputError(CannotWrite(
          path, std::string("it cannot be written in place (") + std::strerror(errno) + ")"));
    }
    return target;
  }
  CheckFolder(path, target.path);
  return target;
}

// The whole of text to fd. Returns 0, or the errno of the failure.
int WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(n);
  }
  return 0;
}

// A file of several hard links, written through them all.
void WriteInPlace(const std::string& path, const OutputTarget& target, const std::string& text) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw InputError(CannotWrite(path, std::strerror(errno)));
  int error = WriteAll(fd, text);
  if (!error && ftruncate(fd, static_cast<off_t>(text.size())) != 0) error = errno;
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (error) throw InputError(CannotWrite(path, std::strerror(error)));
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckOutputPath(const std::string& path, bool force) { FindOutputTarget(path, force); }

void WriteFileAtomically(const std::string& path, const std::string& text, bool force) {
  const OutputTarget target = FindOutputTarget(path, force);
  if (target.exists && target.now.st_nlink > 1) return WriteInPlace(path, target, text);
  fs::path directory = target.path.parent_path();
  if (directory.empty()) directory = ".";
  std::string pattern =
      (directory / ("." + target.path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw InputError(CannotWrite(path, std::strerror(errno)));
  const std::string temporary = pattern;
  RemoveOnInterrupt removeOnInterrupt(temporary);
  int error = WriteAll(fd, text);
  // mkstemp makes the file private: it gets the mode of the file it
  // replaces, or the one a new file would get.
  if (!error && fchmod(fd, target.exists ? (target.now.st_mode & 07777) : NewFileMode()) != 0) {
    error = errno;
  }
  if (!error && target.exists) {
    // Only root may give a file away; the group is kept where it may be.
    if (fchown(fd, target.now.st_uid, target.now.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), target.now.st_gid);
    }
    // A set-user or set-group bit that chown cleared is set again.
    if (fchmod(fd, target.now.st_mode & 07777) != 0) error = errno;
  }
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
  if (error) {
    std::remove(temporary.c_str());
    throw InputError(CannotWrite(path, std::strerror(error)));
  }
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
