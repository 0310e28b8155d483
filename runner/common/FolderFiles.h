// Reading the files a rig file names, from the rig's own folder only.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::runner {

// The largest file a rig may name (an image, a buffer).
constexpr std::uintmax_t kMaxNamedFileBytes = std::uintmax_t{256} << 20;

// Reads the file that name (relative, '/' or '\\' separated, as a file names
// it) leads to from folder into bytes; when that does not exist, the file of
// its last component in folder (a file saved with another machine's path).
// Only a regular file inside folder once every link is followed, of at most
// kMaxNamedFileBytes, is read; an absolute name is looked for by its last
// component alone. Returns "" on success, else what is wrong ("the file is
// not found beside the rig", "it is outside the rig's folder, ..."), and
// bytes is then left empty. An empty folder reads nothing. Linear in the
// bytes read.
std::string ReadFileInFolder(const std::string& folder, const std::string& name,
                             std::string& bytes);

// The check of ReadFileInFolder without the reading: "" and the file's path
// in found when it would be read, else what is wrong. Constant time but for
// the file system's look-ups.
std::string FindFileInFolder(const std::string& folder, const std::string& name,
                             std::string& found);

}  // namespace orvane::runner
