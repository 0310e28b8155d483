// The format hints of the rig import fuzz target: an input's first byte
// picks one (modulo their number), the rest is the file. Formats assimp
// reads from memory that can carry a skin, and OBJ, which cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::fuzz {

inline constexpr const char* kRigHints[] = {"glb", "gltf", "fbx", "dae", "x",   "md5mesh",
                                            "smd", "ms3d", "b3d", "iqm", "mdl", "obj"};
inline constexpr size_t kRigHintCount = sizeof(kRigHints) / sizeof(kRigHints[0]);

inline const char* RigHint(uint8_t first) { return kRigHints[first % kRigHintCount]; }

// The first byte that picks hint, or -1 when it is not in the table.
inline int RigHintByte(const std::string& hint) {
  for (size_t i = 0; i < kRigHintCount; ++i) {
    if (hint == kRigHints[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orvane::fuzz
