/*
 * Sorts failed file requests into refusals and missing files, keeping the first of each so that
 * later ones don't hide it.
 */
#include "runner/formats/assimp/ReadOnlyRigFileSystem.h"

#include <assimp/IOStream.hpp>
#include <cstring>

namespace orvane::runner {

void ReadOnlyRigFileSystem::Close(Assimp::IOStream* stream) { delete stream; }

bool ReadOnlyRigFileSystem::Refused(bool allowed, const char* mode, const std::string& why,
                                    const std::string& named) {
  // Any of "w", "a" or "+" in the mode asks for writing, so "rb" passes and "r+b" does not.
  if (allowed && !std::strpbrk(mode, "wa+")) return false;
  if (allowed) {
    Refuse(source_ + ": a reader asked to write a file");
  } else if (!why.empty()) {
    Refuse(why);
  } else if (missing_.empty()) {
    missing_ = source_ + " refers to " + named + ", which does not exist";
  }
  return true;
}

void ReadOnlyRigFileSystem::Refuse(const std::string& why) {
  if (refusal_.empty()) refusal_ = why;
}

}  // namespace orvane::runner
