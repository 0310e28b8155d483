// A Collada file's clip names as the file gives them, where assimp's
// reader makes its own of nested animations.
#pragma once

#include <string>

#include "runner/formats/rig/RawRig.h"

namespace orvane::runner {

// Reads the Collada document in text (the file's bytes) and renames the
// clips of raw, which ReadRawRig made of the same file. assimp 5.2.5 names
// a clip by the names of the nested <animation> elements joined with '_'
// ("Rig_Rig" for an <animation name="Rig"> holding elements of that name).
// A file of one <animation_clip> and one clip read gives it the
// animation_clip's name (or id). A file without animation clips: a clip
// whose name starts with the name (or, without one, the id) of a top-level
// <animation>, the only clip that does, takes that element's name. Several
// animation clips, text that is no Collada document, or a clip that cannot
// be told apart leave the names as they were. Never fails; pugixml expands
// no external entity and reads nothing but text. Linear in the text's
// size.
void NameColladaClips(const std::string& text, RawRig& raw);

}  // namespace orvane::runner
