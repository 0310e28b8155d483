// Reading and writing whole files for the runner.
#pragma once

#include <string>

#include "runner/common/InputError.h"

namespace orvane::runner {

// The whole content of the file at path. Throws InputError naming the file
// when it is missing or cannot be read.
std::string ReadTextFile(const std::string& path);

// Throws InputError naming path unless it is a regular file this process
// may open for reading ("is a directory, not a file", "is not a regular
// file", "cannot open: <why>"). Reads nothing of it and never blocks.
void CheckInputFile(const std::string& path);

// Throws InputError naming path unless it can be written as
// WriteFileAtomically writes it: a new path in an existing folder that this
// process may write in, or a regular file there, or a symbolic link to one
// (a directory, a FIFO, a device node or a link to nothing is refused).
// Without force it also refuses a file that is read-only and a file of
// several hard links (replacing it would split them). Meant to run before
// anything else does, so that a run never does its work and then fails to
// save it. Costs a few stat calls.
void CheckOutputPath(const std::string& path, bool force = false);

// Writes text to a temporary file beside path, then renames it over path, so
// that path holds either its old content or all of text, never a part. When
// path is a symbolic link, the file it leads to is written (beside it, and
// renamed over it) and the link stays. A file replaced keeps its mode, and
// its owner and group where this process may give them; a new file gets
// the mode the umask leaves of rw-rw-rw-. With force, a read-only file is
// replaced the same way, and a file of several hard links is written in
// place through all of them (not atomically: an error midway leaves it
// part written). Throws InputError naming path when it cannot be written or
// CheckOutputPath refuses it; the temporary file is removed then, and also
// when SIGINT, SIGTERM or SIGHUP ends the process while it is written.
void WriteFileAtomically(const std::string& path, const std::string& text, bool force = false);

// True when a and b name the same file: the same existing file, or the same
// path once made absolute and normalised when one of them does not exist.
bool SameFile(const std::string& a, const std::string& b);

// path as the dynamic loader takes it for a file: a name without a slash
// would be searched on the library path, so it gets "./" in front.
std::string ModulePath(const std::string& path);

}  // namespace orvane::runner
