// The runner's exit codes, and the one catch ladder every command runs in.
#pragma once

#include <functional>
#include <ostream>

namespace orvane::runner {

// Exit codes of the runner.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command failed or a check did not pass
inline constexpr int kExitInput = 2;   // bad input: nothing was run or written

// Runs command and returns its exit code. An InputError or a host error it
// throws is written to err as one line "orvane: <message>" (Printable), any
// other exception as "orvane: unexpected error: <message>"; both return
// kExitInput. Nothing escapes.
int RunCaught(std::ostream& err, const std::function<int()>& command);

}  // namespace orvane::runner
