// The names a rig file gives a scene's objects, beside the host's: a name
// the user gives may be either.
#pragma once

#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Replaces the name of every item of record's selection that no object or
// chain element of record has as its full name, but that is the file's
// name of one (record.file.fileNames), by that one's full name, so that a
// rigger may select by the name their DCC shows ("tail.005") or by the
// host's ("tail_005"). Throws InputError "SelectionItemWhere(source, i):
// ..." naming the candidates when the file's name stands for several
// objects. Names nobody has are left for BuildSelection to refuse. Not
// constant time: O(n log n) in the objects, elements and file names.
void ResolveFileNames(SceneRecord& record, const std::string& source);

}  // namespace orvane::runner
