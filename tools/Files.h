// Reading and writing whole files for the runner.
#pragma once

#include <string>

#include "tools/InputError.h"

namespace orvane::tools {

// The whole content of the file at path. Throws InputError naming the file
// when it is missing or cannot be read.
std::string ReadTextFile(const std::string& path);

// Writes text to a temporary file beside path, then renames it over path, so
// that path holds either its old content or all of text, never a part.
// Throws InputError naming path when it cannot be written; the temporary file
// is removed then.
void WriteFileAtomically(const std::string& path, const std::string& text);

// True when a and b name the same file: the same existing file, or the same
// path once made absolute and normalised when one of them does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orvane::tools
