/*
 * Resolves a file name taken from a rig to a path under the rig's folder and loads its bytes. Both
 * functions report through the returned string, where "" means success, and clear their output
 * first, so no earlier result survives a refusal. The reader does no path checks of its own: it
 * opens only the path that the finder hands back.
 */
#include "runner/common/FolderFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvane::runner {

namespace fs = std::filesystem;

std::string FindFileInFolder(const std::string& folder, const std::string& name,
                             std::string& found) {
  found.clear();
  if (folder.empty()) return "the file is not found (a rig read from memory has no folder)";
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return "the rig's folder cannot be read";
  // With '\\' already turned into '/', "tex\\skin.png" is tried as tex/skin.png and then as
  // skin.png. Only a name that does not exist moves on to the second try; one that exists but is
  // refused returns at once.
  const fs::path tries[] = {fs::path(relative), fs::path(relative).filename()};
  for (const fs::path& tried : tries) {
    if (tried.empty() || tried.is_absolute() || tried.has_root_name()) continue;
    const fs::path file = fs::weakly_canonical(root / tried, error);
    if (error || !fs::exists(file, error)) continue;
    // Inside the folder after every link is followed, and a regular file.
    auto [end, rest] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // The paths are compared component by component, so /rigs/ab/x is not taken to be inside
    // /rigs/a, as a comparison of string prefixes would have it.
    if (end != root.end()) return "it is outside the rig's folder, which is all that is read";
    if (!fs::is_regular_file(file, error)) return "it is no regular file";
    // On an error file_size returns the largest uintmax_t, so a file without a readable size is
    // refused here too.
    if (fs::file_size(file, error) > kMaxNamedFileBytes) return "it is larger than 256 MiB";
    found = file.string();
    return "";
  }
  return "the file is not found beside the rig";
}

std::string ReadFileInFolder(const std::string& folder, const std::string& name,
                             std::string& bytes) {
  bytes.clear();
  std::string path;
  std::string problem = FindFileInFolder(folder, name, path);
  if (!problem.empty()) return problem;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets failbit on text, not on in, so it succeeds with empty bytes.
  if (!in || in.bad()) return "it cannot be read";
  bytes = text.str();
  return "";
}

}  // namespace orvane::runner
