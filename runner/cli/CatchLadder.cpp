/*
 * Turns what a command throws into one line on err and the input exit code, catching the expected
 * kinds first so that only other standard exceptions read as unexpected.
 */
#include "runner/cli/CatchLadder.h"

#include <exception>

#include "control/Host.h"
#include "runner/common/InputError.h"

namespace orvane::runner {

int RunCaught(std::ostream& err, const std::function<int()>& command) {
  try {
    return command();
  } catch (const InputError& e) {
    err << "orvane: " << Printable(e.what()) << "\n";
  } catch (const host::Error& e) {
    err << "orvane: " << Printable(e.what()) << "\n";
  } catch (const std::exception& e) {
    err << "orvane: unexpected error: " << Printable(e.what()) << "\n";
  }
  return kExitInput;
}

}  // namespace orvane::runner
