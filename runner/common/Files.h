// Reading and writing whole files for the runner.
#pragma once

#include <string>

#include "runner/common/InputError.h"

namespace orvane::runner {

// The whole content of the file at path. Throws InputError naming the file
// when it is missing or cannot be read.
std::string ReadTextFile(const std::string& path);

// Throws InputError naming path unless it is a new path or a regular file,
// or a symbolic link to an existing regular file: a directory, a FIFO, a
// device node or a link to nothing is refused.
void CheckOutputPath(const std::string& path);

// Writes text to a temporary file beside path, then renames it over path, so
// that path holds either its old content or all of text, never a part. When
// path is a symbolic link, the file it leads to is written (beside it, and
// renamed over it) and the link stays. Throws InputError naming path when it
// cannot be written or CheckOutputPath refuses it; the temporary file is
// removed then.
void WriteFileAtomically(const std::string& path, const std::string& text);

// True when a and b name the same file: the same existing file, or the same
// path once made absolute and normalised when one of them does not exist.
bool SameFile(const std::string& a, const std::string& b);

// path as the dynamic loader takes it for a file: a name without a slash
// would be searched on the library path, so it gets "./" in front.
std::string ModulePath(const std::string& path);

}  // namespace orvane::runner
