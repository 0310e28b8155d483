// What `orvane show` and `orvane convert` share: a scene or rig file read,
// built in the host, and written back out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "runner/record/Clip.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Refuses out before anything is read: InputError unless it is a path
// that can be written (CheckOutputPath) in a format that is written
// (CheckOutputFormat), and, unless force, when it is the file in itself.
void CheckCopyOutput(const std::string& in, const std::string& out, bool force);

// Reads in (ReadSceneInput), prints the import report of a rig file to
// report, and builds the scene in the host (BuildHostScene). Returns the
// record read, which holds what the host does not (materials...). Throws
// InputError naming in when it is not a valid scene or rig.
SceneRecord LoadSceneFile(const std::string& in, std::ostream& report);

}  // namespace orvane::runner
