// The module's error lines: ModuleLogLine's prefix and LogModuleError's one
// error entry in the host log.
#include "Fixtures.h"
#include "binding/ModuleLog.h"

namespace orvane_test {
namespace {

class ModuleLogTest : public HostTest {};

TEST_F(ModuleLogTest, EveryLineStartsWithTheModulesName) {
  EXPECT_EQ("Orvane: it failed", host::ToUtf8(orvane::ModuleLogLine(host::FromUtf8("it failed"))));
  EXPECT_EQ("Orvane: ", host::ToUtf8(orvane::ModuleLogLine(XSI::CString())));
}

TEST_F(ModuleLogTest, LogModuleErrorWritesOneErrorLine) {
  host::ClearLog();
  XSI::Application application;
  orvane::LogModuleError(application, host::FromUtf8("could not split"));
  const std::vector<host::LogEntry> log = host::Log();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("Orvane: could not split", log[0].message);
  EXPECT_EQ(static_cast<int>(XSI::siErrorMsg), log[0].severity);
}

}  // namespace
}  // namespace orvane_test
