// A rig file's import tried first in a child process, so that a file that
// crashes assimp's readers is refused instead of crashing the runner.
#pragma once

#include <functional>
#include <string>

namespace orvane::runner {

// Runs import in a child process, with its output silenced, and waits for
// it. import's own refusals (any exception) count as a normal end: this
// process gives them again when it imports the file itself. When the
// child dies, exits otherwise than normally or takes longer than 300 s,
// throws InputError naming path ("cannot read the file: assimp's reader
// fails on it (...)"). Where the system has no fork, or no child can be
// had, returns at once. Costs one fork and the import's own time.
void ImportInChildFirst(const std::string& path, const std::function<void()>& import);

}  // namespace orvane::runner
