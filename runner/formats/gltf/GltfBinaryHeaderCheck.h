// The header and chunk headers of a binary glTF file checked against the
// format's layout, to say why a file the glTF library cannot read is no
// glTF binary.
#pragma once

#include <string>

namespace orvane::runner {

// Reads the 12-byte header of the .glb file at path and its chunks' 8-byte
// headers (nothing else of it) and checks them in file order: the magic
// "glTF", version 2, a total length no longer than the file, a first chunk
// of type JSON whose length is a multiple of 4 and ends within the file, and
// a following chunk, if any, of type BIN that ends within it. The first
// fault throws InputError "source: not a valid glTF binary: <what>"; a file
// that cannot be opened, or whose headers hold, passes (the readers then say
// what they find). Constant cost.
void CheckGlbHeader(const std::string& path, const std::string& source);

}  // namespace orvane::runner
