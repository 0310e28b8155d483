// A written scene or glTF file read back by the runner's own reader of its
// format before anything is written, so that no run writes a file that the
// runner would then refuse.
#pragma once

#include <string>

namespace orvane::runner {

// Reads bytes, the content about to be written to path, with the reader of
// path's extension: a scene file's reader and its rules for .json, the rig
// import (assimp, the walk and the rig rules) for .glb and .gltf, in an
// import child (RunImportChild), so that the host's scene is left as it
// is. Throws
// InputError "path: not written: the file would not read back: <the
// reader's message, naming the object and the rule>" when it refuses them;
// does nothing for a format without a reader of its own bytes. Costs one
// read of the written format (its time and one record in memory).
void CheckWrittenReadsBack(const std::string& path, const std::string& bytes);

}  // namespace orvane::runner
