// The module as the host sees it: loading, registration, command definition,
// running with nothing to do, and unloading.
#include "Fixtures.h"

namespace orvane_test {
namespace {

class PluginTest : public HostTest {};

TEST_F(PluginTest, LoadingRegistersThePluginAndItsCommandInOrder) {
  host::ClearJournal();
  host::Plugin plugin(ORVANE_MODULE_PATH);

  EXPECT_EQ(plugin.name(), "OrvanePlugin");
  EXPECT_EQ(plugin.version(), (std::pair<long, long>{1, 0}));
  EXPECT_FALSE(plugin.author().empty());
  EXPECT_NE(plugin.email().find('@'), std::string::npos);
  const std::string path = "/document/XSI/index.html";
  ASSERT_GT(plugin.url().size(), path.size());
  EXPECT_EQ(plugin.url().substr(plugin.url().size() - path.size()), path);

  // The six registrar calls, then the command's definition, in order.
  std::vector<std::string> calls;
  for (const std::string& line : host::Journal()) {
    if (line.rfind("PutName PluginRegistrar", 0) == 0) {
      calls.push_back("PutName PluginRegistrar");
    } else if (line.rfind("PluginRegistrar.", 0) == 0 || line.rfind("Command.", 0) == 0) {
      calls.push_back(line.substr(0, line.find(' ')));
    }
  }
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "PluginRegistrar.PutAuthor", "PutName PluginRegistrar",
                       "PluginRegistrar.PutEmail", "PluginRegistrar.PutURL",
                       "PluginRegistrar.PutVersion", "PluginRegistrar.RegisterCommand",
                       "Command.PutDescription", "Command.PutTooltip", "Command.SetFlag"}));

  const std::vector<host::RegisteredCommand> commands = plugin.commands();
  ASSERT_EQ(commands.size(), 1u);
  const host::RegisteredCommand& command = commands[0];
  EXPECT_EQ(command.name, "Orvane");
  EXPECT_EQ(command.scriptName, "Orvane");
  EXPECT_EQ(command.description, "Split kinematic chains after the selected bones");
  EXPECT_EQ(command.tooltip, "Split the chains of the selected bones after them");
  EXPECT_EQ(command.flags, (std::vector<std::pair<long, bool>>{{0x800000, false}}));
}

TEST_F(PluginTest, AMissingExportIsALoaderErrorThatNamesIt) {
  try {
    host::Plugin broken(BROKEN_PLUGIN_PATH);
    FAIL() << "a module without Broken_Execute loaded";
  } catch (const host::Error& e) {
    EXPECT_NE(std::string(e.what()).find("missing export Broken_Execute"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(host::Plugin("/nonexistent/Orvane.so"), host::Error);
}

class EmptyRunTest : public ModuleTest {};

// Nothing selected: one message, no reset, nothing touched, success; the
// same again on a second run.
TEST_F(EmptyRunTest, NothingSelectedOnlyLogsTheMessageEveryTime) {
  SkinnedArm arm = MakeSkinnedArm();
  Pose before = host::Global(arm.bones[1]);
  host::ClearJournal();

  for (int run = 0; run < 2; ++run) {
    host::ClearLog();
    EXPECT_EQ(RunOrvane(), XSI::CStatus::OK);
    auto log = host::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Please select bone(s) to split.");
    EXPECT_EQ(log[0].severity, 8);
  }
  EXPECT_EQ(JournalIndex("ResetActor"), -1);
  for (const std::string& line : host::Journal()) {
    EXPECT_TRUE(line.rfind("GetName", 0) == 0 || line.rfind("Selection.GetArray", 0) == 0)
        << "the run changed the scene: " << line;
  }
  EXPECT_TRUE(PosesNear(before, host::Global(arm.bones[1])));
  EXPECT_TRUE(host::SelectionItems().empty());
}

// Selected objects that are no splittable bone are no failure: the run
// resets, saves and restores the selection, and splits nothing.
TEST_F(EmptyRunTest, NothingSplittableSucceedsAndKeepsTheSelection) {
  SkinnedArm arm = MakeSkinnedArm();
  host::Select(arm.root);
  host::Select(arm.bones.back(), true);
  EXPECT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_TRUE(host::Exists(arm.root));
  EXPECT_EQ(host::Bones(arm.root).size(), 3u);
  EXPECT_EQ(JournalLines("Script ResetActor").size(), 1u);
  EXPECT_TRUE(LogMessages().empty());
}

}  // namespace
}  // namespace orvane_test
