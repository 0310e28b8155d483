// The scene file's "file" member: what a scene keeps of the rig file it was
// read from (SourceFileRecord), in scene format version 2.
#pragma once

#include <string>

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// True when file holds nothing, and the scene file has no "file" member.
bool SourceFileEmpty(const SourceFileRecord& file);

// {"unitInMetres": 0.01, "names": {"Bone_002": "Bone.002"}, "added": ["root"]},
// each member only when it holds something. Linear in the names.
Json WriteSourceFile(const SourceFileRecord& file);

// Reads the "file" member; throws InputError "source: ..." naming the field
// that is not what it must be (a unit that is not a positive number, a name
// that is not a string). Linear in the names.
SourceFileRecord ReadSourceFile(const Json& value, const std::string& source);

}  // namespace orvane::runner
