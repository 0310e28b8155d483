// A rig file's import done in a child process, a sandbox: a file that
// crashes assimp's readers, hangs them or makes them exhaust memory is
// refused with its cause instead of taking the runner with it.
#pragma once

#include <functional>
#include <string>

namespace orvane::runner {

// Runs work in a child process and returns the bytes it returns, handed
// over through a pipe. The child's output is silenced; it has
// Limits().importSeconds of wall time and Limits().importMegabytes of
// memory beyond what this process holds when it starts it (the memory
// limit is left out under AddressSanitizer), and it is killed when this
// process dies. Throws InputError naming path with the cause:
//   - refused: work threw InputError, whose message is given as it is;
//   - out of memory: work threw std::bad_alloc (a refusal with that
//     cause, never tried again here);
//   - out of time: it ran past its seconds;
//   - crashed: it died of a signal, or exited otherwise than it does.
// Where the system has no fork, or no child can be had, runs work here.
// Costs one fork, the work's own time and one copy of the bytes.
std::string RunImportChild(const std::string& path, const std::function<std::string()>& work);

}  // namespace orvane::runner
