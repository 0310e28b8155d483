// The module as the host sees it: loading, registration, command definition,
// running with nothing to do, and unloading.
#include <functional>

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

// Selected objects of which none is a bone that can split are no failure:
// the run does not reset the actor, touches neither the scene nor the
// selection, logs one message and succeeds, even where a bone was bent off
// its bind pose.
TEST_F(EmptyRunTest, NothingSplittableChangesNothing) {
  struct Case {
    const char* rule;
    std::function<void(const SkinnedArm&, const CRef& null)> select;
  };
  const Case cases[] = {
      // A null.
      {"null", [](const SkinnedArm&, const CRef& null) { host::Select(null); }},
      // An effector.
      {"effector", [](const SkinnedArm& arm, const CRef&) { host::Select(arm.effector); }},
      // A chain root.
      {"root", [](const SkinnedArm& arm, const CRef&) { host::Select(arm.root); }},
      // The last bone of a chain.
      {"last bone", [](const SkinnedArm& arm, const CRef&) { host::Select(arm.bones.back()); }},
      // A mesh.
      {"mesh", [](const SkinnedArm& arm, const CRef&) { host::Select(arm.mesh); }},
      // Points of the mesh under the "Vertex" filter: their owner is a mesh.
      {"vertices",
       [](const SkinnedArm& arm, const CRef&) {
         host::SetSelectionFilter("Vertex");
         host::SelectComponents(arm.mesh, XSI::siVertexID, {0, 3, 5});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    SkinnedArm arm = MakeSkinnedArm();
    CRef null = host::AddNull(arm.bones[0], "Marker", host::MakePose({1, 1, 0}));
    Bend({arm.bones[0], arm.bones[1]}, 15.0);
    c.select(arm, null);
    const SceneState before = CaptureScene();
    host::ClearJournal();
    host::ClearLog();

    EXPECT_EQ(RunOrvane(), XSI::CStatus::OK);

    EXPECT_EQ(JournalIndex("ResetActor"), -1);
    EXPECT_TRUE(ScenesEqual(before, CaptureScene()));
    const std::vector<host::LogEntry> log = host::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message,
              "Nothing to split: select bones that are not the last bone of their chain.");
    EXPECT_EQ(log[0].severity, 8);
  }
}

// The check for something to split reads the whole selection: a null or a
// mesh selected first and a bone after it still split that bone, and the
// run says nothing.
TEST_F(EmptyRunTest, AnObjectThatCannotSplitSelectedBeforeABoneLeavesTheBoneToSplit) {
  struct Case {
    const char* rule;
    std::function<CRef(const SkinnedArm&)> first;
  };
  const Case cases[] = {
      {"a null first",
       [](const SkinnedArm&) { return host::AddNull(host::SceneRoot(), "Marker"); }},
      {"a mesh first", [](const SkinnedArm& arm) { return arm.mesh; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    SkinnedArm arm = MakeSkinnedArm();
    const std::vector<Vector3d> rest = host::DeformedPoints(arm.mesh);
    host::Select(c.first(arm));
    host::Select(arm.bones[1]);
    host::ClearLog();

    EXPECT_EQ(RunOrvane(), XSI::CStatus::OK);

    EXPECT_TRUE(host::Log().empty());
    EXPECT_FALSE(host::Exists(arm.root)) << "the chain was not split";
    EXPECT_EQ(host::Bones(host::Find("R")).size(), 2u);
    EXPECT_EQ(host::Bones(host::ChainRootOf(host::Find("B3"))).size(), 1u);
    EXPECT_TRUE(PointsNear(rest, host::DeformedPoints(arm.mesh), 1e-9));
  }
}

}  // namespace
}  // namespace orvane_test
