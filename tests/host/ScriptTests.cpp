// Application::ExecuteScriptCode: the language, parsing before running,
// quoting of names, DeleteObj, RemoveFlexEnv and ResetActor.
#include "Fixtures.h"

namespace orvane_test {
namespace {

class ScriptTest : public HostTest {};

XSI::CScriptErrorDescriptor Execute(const std::string& code,
                                    const wchar_t* language = L"VBScript") {
  XSI::Application application;
  return application.ExecuteScriptCode(host::FromUtf8(code), language);
}

bool Ok(const XSI::CScriptErrorDescriptor& result) { return result.GetCode().Succeeded(); }

std::vector<std::string> AllNames() {
  std::vector<std::string> out;
  for (const CRef& o : host::Descendants(host::SceneRoot())) out.push_back(host::FullName(o));
  return out;
}

TEST_F(ScriptTest, OnlyVBScriptIsAccepted) {
  host::AddNull(host::SceneRoot(), "A");
  for (const wchar_t* language : {L"JScript", L"Python", L"vbscript", L""}) {
    SCOPED_TRACE(host::ToUtf8(language));
    XSI::CScriptErrorDescriptor result = Execute("DeleteObj \"A\"", language);
    EXPECT_FALSE(Ok(result));
    EXPECT_FALSE(result.GetDescription().IsEmpty());
    EXPECT_TRUE(host::Find("A").IsValid());
  }
  EXPECT_TRUE(Ok(Execute("DeleteObj \"A\"")));
  EXPECT_FALSE(host::Find("A").IsValid());
}

TEST_F(ScriptTest, ASyntaxErrorAnywhereRunsNothing) {
  struct Case {
    const char* rule;
    std::string code;
  };
  const Case cases[] = {
      // A literal must be closed on its line.
      {"unterminated literal", "DeleteObj \"A\"\nDeleteObj \"B"},
      {"literal broken by a line break", "DeleteObj \"A\"\nDeleteObj \"B\nC\""},
      // Only the known commands run.
      {"unknown command", "DeleteObj \"A\"\nFrobnicate \"B\""},
      // Each command takes its number of arguments.
      {"too many arguments", "DeleteObj \"A\"\nDeleteObj \"B\", \"C\""},
      {"too few arguments", "DeleteObj \"A\"\nDeleteObj"},
      {"an argument to ResetActor", "DeleteObj \"A\"\nResetActor \"B\""},
      // Nothing may follow a literal but a separator or a comma and a literal.
      {"text after a literal", "DeleteObj \"A\"\nDeleteObj \"B\" C"},
      {"trailing comma", "DeleteObj \"A\"\nDeleteObj \"B\","},
      // Arguments are string literals.
      {"bare word", "DeleteObj \"A\"\nDeleteObj B"},
      {"parentheses", "DeleteObj \"A\"\nDeleteObj(\"B\")"},
      // A statement starts with a command name.
      {"stray literal", "DeleteObj \"A\"\n\"B\""},
      // The error may come before the sound statements too.
      {"error first", "DeleteObj \"A\nDeleteObj \"B\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ResetScene();
    host::AddNull(host::SceneRoot(), "A");
    host::AddNull(host::SceneRoot(), "B");
    host::AddNull(host::SceneRoot(), "C");
    XSI::CScriptErrorDescriptor result = Execute(c.code);
    EXPECT_FALSE(Ok(result));
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(JournalLines("Script DeleteObj").empty());
    // The error is also logged, as an error.
    std::vector<host::LogEntry> log = host::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].severity, XSI::siErrorMsg);
    EXPECT_EQ(log[0].message, "ERROR : " + host::ToUtf8(result.GetDescription()));
  }
}

TEST_F(ScriptTest, StatementsAreSeparatedByLineBreaksOrColonsAndCommandsIgnoreCase) {
  for (const char* name : {"A", "B", "C", "D", "E"}) host::AddNull(host::SceneRoot(), name);
  XSI::CScriptErrorDescriptor result =
      Execute("deleteobj \"A\" : DELETEOBJ \"B\"\r\n\n  DeleteObj \"C\":DeleteObj \"D\"\n");
  EXPECT_TRUE(Ok(result));
  EXPECT_EQ(AllNames(), (std::vector<std::string>{"E"}));
  EXPECT_EQ(JournalLines("Script "), (std::vector<std::string>{
                                         "Script deleteobj \"A\"",
                                         "Script DELETEOBJ \"B\"",
                                         "Script DeleteObj \"C\"",
                                         "Script DeleteObj \"D\"",
                                     }));
  EXPECT_TRUE(Ok(Execute("")));
}

TEST_F(ScriptTest, QuotedNamesWithQuotesBlanksAndColonsNameExactlyOneObject) {
  //   Scene_Root
  //   |- a "b": c        (deleted)
  //   |- a
  //   |- a "b"
  //   |- b
  //   '- c
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  for (const char* name : {"a \"b\": c", "a", "a \"b\"", "b", "c"}) host::AddNull(rig, name);
  CRef odd = host::Find("Rig.a \"b\": c");
  ASSERT_TRUE(odd.IsValid());

  EXPECT_TRUE(Ok(Execute("DeleteObj \"Rig.a \"\"b\"\": c\"")));

  EXPECT_FALSE(odd.IsValid());
  EXPECT_EQ(AllNames(),
            (std::vector<std::string>{"Rig", "Rig.a", "Rig.a \"b\"", "Rig.b", "Rig.c"}));
  EXPECT_GE(JournalIndex("Delete Rig.a \"b\": c"), 0);
}

TEST_F(ScriptTest, RemoveFlexEnvOnAQuotedNameActsOnExactlyThatMesh) {
  CRef deformer = host::AddNull(host::SceneRoot(), "D");
  CRef odd = MakeTube(host::SceneRoot(), "m \"x\": y", 0, 1, 2);
  CRef plain = MakeTube(host::SceneRoot(), "m", 0, 1, 2);
  CRef other = MakeTube(host::SceneRoot(), "m \"x\"", 0, 1, 2);
  for (const CRef& mesh : {odd, plain, other}) {
    host::ApplyEnvelope(mesh, {deformer});
    host::ApplyEnvelope(mesh, {deformer});
  }

  EXPECT_TRUE(Ok(Execute("RemoveFlexEnv \"m \"\"x\"\": y\"")));

  EXPECT_TRUE(host::Envelopes(odd).empty());
  EXPECT_EQ(host::Envelopes(plain).size(), 2u);
  EXPECT_EQ(host::Envelopes(other).size(), 2u);
  EXPECT_TRUE(odd.IsValid());
}

TEST_F(ScriptTest, ANameWithAnUndoubledQuoteSmugglesNoCommand) {
  // Built naively from the name, the line reads DeleteObj "a":DeleteObj "b":
  // two statements, the first on a name that no object has.
  const std::string name = "a\":DeleteObj \"b";
  CRef odd = host::AddNull(host::SceneRoot(), name);
  CRef b = host::AddNull(host::SceneRoot(), "b");
  ASSERT_EQ(host::Name(odd), name);

  EXPECT_FALSE(Ok(Execute("DeleteObj \"" + name + "\"")));
  EXPECT_TRUE(odd.IsValid());
  EXPECT_TRUE(b.IsValid());
  // A name whose quote would leave text after the literal is a syntax error.
  CRef other = host::AddNull(host::SceneRoot(), "b\" x");
  EXPECT_FALSE(Ok(Execute("DeleteObj \"b\" x\"")));
  EXPECT_TRUE(other.IsValid());
  EXPECT_TRUE(b.IsValid());

  // Doubled, the quote stays inside the literal and names the object itself.
  EXPECT_TRUE(Ok(Execute("DeleteObj \"a\"\":DeleteObj \"\"b\"")));
  EXPECT_FALSE(odd.IsValid());
  EXPECT_TRUE(b.IsValid());
  EXPECT_TRUE(other.IsValid());
}

TEST_F(ScriptTest, AnUnknownNameIsAnErrorAndDeletesNothing) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 1, 2);
  host::ApplyEnvelope(mesh, {a});
  struct Case {
    const char* rule;
    std::string code;
  };
  const Case cases[] = {
      // No object has that full name.
      {"DeleteObj", "DeleteObj \"Nope\""},
      {"DeleteObj branch", "DeleteObj \"B:Nope\""},
      {"RemoveFlexEnv", "RemoveFlexEnv \"Nope\""},
      // A name is a full name: the bare name of an object inside a model is unknown.
      {"partial full name", "DeleteObj \"Skin.A\""},
      // The scene root is no object to delete.
      {"scene root", "DeleteObj \"Scene_Root\""},
      // An empty name names nothing.
      {"empty name", "DeleteObj \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    host::ClearLog();
    XSI::CScriptErrorDescriptor result = Execute(c.code);
    EXPECT_FALSE(Ok(result));
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"A", "Skin"}));
    EXPECT_EQ(host::Envelopes(mesh).size(), 1u);
    ASSERT_EQ(host::Log().size(), 1u);
    EXPECT_EQ(host::Log()[0].severity, XSI::siErrorMsg);
    EXPECT_EQ(host::Log()[0].message.rfind("ERROR : ", 0), 0u);
  }
  // A later statement does not run once one has failed; earlier ones stay done.
  host::AddNull(host::SceneRoot(), "B");
  EXPECT_FALSE(Ok(Execute("DeleteObj \"B\"\nDeleteObj \"Nope\"\nDeleteObj \"A\"")));
  EXPECT_EQ(AllNames(), (std::vector<std::string>{"A", "Skin"}));
}

TEST_F(ScriptTest, InjectedDeleteObjAndRemoveFlexEnvFaultsFailTheStatementAndChangeNothing) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 1, 2);
  host::ApplyEnvelope(mesh, {a});
  host::FailCall(host::Operation::DeleteObj, 1);
  host::FailCall(host::Operation::RemoveFlexEnv, 1);
  // A statement on an unknown name is not counted.
  EXPECT_FALSE(Ok(Execute("DeleteObj \"Nope\"")));
  EXPECT_FALSE(Ok(Execute("DeleteObj \"A\"")));
  EXPECT_FALSE(Ok(Execute("RemoveFlexEnv \"Skin\"")));
  EXPECT_TRUE(a.IsValid());
  EXPECT_EQ(host::Envelopes(mesh).size(), 1u);
  EXPECT_EQ(JournalLines("(injected)").size(), 2u);
  EXPECT_TRUE(Ok(Execute("RemoveFlexEnv \"Skin\"\nDeleteObj \"A\"")));
  EXPECT_FALSE(a.IsValid());
  EXPECT_TRUE(host::Envelopes(mesh).empty());
}

// A fault armed for several calls fails that many calls in a row, from the
// n-th on, then none.
TEST_F(ScriptTest, AFaultArmedForSeveralCallsFailsThemInARow) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  host::AddNull(host::SceneRoot(), "B");
  host::FailCall(host::Operation::DeleteObj, 2, 3);
  EXPECT_TRUE(Ok(Execute("DeleteObj \"B\"")));
  for (int call = 2; call <= 4; ++call) {
    EXPECT_FALSE(Ok(Execute("DeleteObj \"A\""))) << "call " << call;
    EXPECT_TRUE(a.IsValid());
  }
  EXPECT_TRUE(Ok(Execute("DeleteObj \"A\"")));
  EXPECT_FALSE(a.IsValid());
}

TEST_F(ScriptTest, DeleteObjReachesObjectsInsideModelsByFullName) {
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  CRef inner = host::AddNull(rig, "Arm");
  CRef top = host::AddNull(host::SceneRoot(), "Arm");
  EXPECT_TRUE(Ok(Execute("DeleteObj \"Rig.Arm\"")));
  EXPECT_FALSE(inner.IsValid());
  EXPECT_TRUE(top.IsValid());
}

TEST_F(ScriptTest, ResetActorBringsEveryDeformerBackToItsBindPoseParentsFirst) {
  //   Scene_Root
  //   |- R --- B1 --- B2 --- B3      (E a child of R)
  //   |- N                           (a null deformer under a non-deformer)
  //   '- Skin
  CRef root = MakeChain(host::SceneRoot(), 3);
  std::vector<CRef> bones = host::Bones(root);
  CRef effector = host::Effector(root);
  CRef holder = host::AddNull(host::SceneRoot(), "Holder", host::MakePose({0, 3, 0}));
  CRef n = host::AddNull(holder, "N", host::MakePose({1, 3, 0}, {0, 0, 15}));
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 6, 4);
  host::SetMuted(root, true);
  // Children listed before their parents: the order of reset is the hierarchy's.
  CRef envelope = host::ApplyEnvelope(mesh, {effector, bones[2], bones[1], n, bones[0], root});
  std::vector<CRef> deformers = host::Deformers(envelope);

  // Pose everything away from the bind pose.
  host::PutGlobal(root, host::MakePose({1, 1, 0}, {0, 0, 30}));
  Bend({bones[0], bones[1], bones[2]}, 25);
  host::PutGlobal(effector, host::MakePose({9, 9, 9}, {0, 40, 0}));
  host::PutGlobal(holder, host::MakePose({0, 0, 4}, {90, 0, 0}));
  host::PutLocal(n, host::MakePose({0, 0, 0}, {0, 0, 0}, {2, 2, 2}));

  EXPECT_TRUE(Ok(Execute("ResetActor")));

  for (size_t d = 0; d < deformers.size(); ++d) {
    SCOPED_TRACE(host::FullName(deformers[d]));
    EXPECT_TRUE(PosesNear(host::BindPose(envelope, d), host::Global(deformers[d]), 1e-9));
  }
  EXPECT_GE(JournalIndex("Script ResetActor"), 0);
}

TEST_F(ScriptTest, ResetActorTakesTheBindPoseOfTheFirstMeshInSceneOrderThenItsFirstEnvelope) {
  // D bound at three poses: by Later's envelope (applied first), by the two
  // envelopes of Earlier (applied after), Earlier standing first in the
  // scene's depth-first order, under a model placed before Later.
  CRef d = host::AddNull(host::SceneRoot(), "D", host::MakePose({1, 0, 0}));
  CRef model = host::AddModel(host::SceneRoot(), "Rig");
  CRef later = MakeTube(host::SceneRoot(), "Later", 0, 1, 2);
  CRef earlier = MakeTube(model, "Earlier", 0, 1, 2);
  CRef laterEnvelope = host::ApplyEnvelope(later, {d});
  host::PutGlobal(d, host::MakePose({5, 0, 0}, {0, 0, 90}));
  CRef first = host::ApplyEnvelope(earlier, {d});
  host::PutGlobal(d, host::MakePose({0, 3, 0}));
  CRef second = host::ApplyEnvelope(earlier, {d});
  host::PutGlobal(d, host::MakePose({0, 7, 0}));

  EXPECT_TRUE(Ok(Execute("ResetActor")));

  EXPECT_TRUE(PosesNear(host::BindPose(first, 0), host::Global(d), 1e-12));
  EXPECT_FALSE(PosesNear(host::BindPose(second, 0), host::Global(d), 1e-3));
  EXPECT_FALSE(PosesNear(host::BindPose(laterEnvelope, 0), host::Global(d), 1e-3));
  // The other envelopes keep the poses they were bound at.
  EXPECT_TRUE(PosesNear(host::MakePose({0, 3, 0}), host::BindPose(second, 0), 1e-12));
  EXPECT_TRUE(PosesNear(host::MakePose({1, 0, 0}), host::BindPose(laterEnvelope, 0), 1e-12));
}

}  // namespace
}  // namespace orvane_test
