// The one catch ladder: every failure a command throws becomes one line on
// err and exit code 2, and nothing escapes.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "control/Host.h"
#include "runner/cli/CatchLadder.h"
#include "runner/common/InputError.h"

namespace orvane::runner {
namespace {

TEST(CatchLadder, EveryFailureIsOneLineAndExitCodeTwo) {
  struct Case {
    const char* rule;
    std::function<int()> command;
    std::string err;
  };
  const Case cases[] = {
      // A command's own exit code passes through.
      {"ran", [] { return kExitFailed; }, ""},
      // Bad input: its message, escaped to one line.
      {"input", []() -> int { throw InputError("a.json: object \"S\x1b\": bad\n"); },
       "orvane: a.json: object \"S\\u001B\": bad\\n\n"},
      // A host error is bad input too.
      {"host", []() -> int { throw host::Error("no such object"); }, "orvane: no such object\n"},
      // Anything else is named unexpected.
      {"other", []() -> int { throw std::length_error("too long"); },
       "orvane: unexpected error: too long\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    std::ostringstream err;
    const int code = RunCaught(err, c.command);
    EXPECT_EQ(code, c.err.empty() ? kExitFailed : kExitInput);
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace orvane::runner
