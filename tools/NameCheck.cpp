/*
 * Refuses object names that would make full names ambiguous or messages unreadable; the first
 * problem found throws.
 */
#include "tools/NameCheck.h"

#include "tools/InputError.h"
#include "tools/SceneRecord.h"

namespace orvane::tools {

void CheckName(const std::string& name, const std::string& where) {
  if (name.empty()) Fail(where, "a name must not be empty");
  if (name == kSceneRootName) Fail(where, "\"Scene_Root\" is the scene root's name");
  // Read as unsigned, so UTF-8 bytes from 0x80 up do not count as control characters.
  for (unsigned char c : name) {
    if (c == '.') Fail(where, "the name " + Quote(name) + " has a '.', which separates models");
    if (c < 0x20 || c == 0x7f) Fail(where, "the name " + Quote(name) + " has a control character");
  }
}

}  // namespace orvane::tools
