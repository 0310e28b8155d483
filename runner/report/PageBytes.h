// The bytes of the page's rigs, each distinct piece once: the rigs before
// and after a split are mostly the same bytes (points, normals, UVs,
// images), which the page then carries a single time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::runner {

// The files cut into pieces, each distinct piece once.
struct PageBytes {
  // The distinct pieces, in the order first met; views into the files,
  // valid while they are.
  std::vector<std::string_view> pieces;
  // Per file, the pieces whose bytes one after the other are the file's.
  std::vector<std::vector<size_t>> files;
};

// Cuts each .glb file of files (not owned) where its header and JSON chunk
// end and where each buffer view of its binary chunk starts and ends, and
// keeps each distinct piece once. A file that is not a well-formed .glb is
// one piece. Linear in the files' sizes (and their JSON chunks' views).
PageBytes SharePageBytes(const std::vector<const std::string*>& files);

}  // namespace orvane::runner
