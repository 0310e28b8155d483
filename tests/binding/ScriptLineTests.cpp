// The script lines the module runs: QuoteVBScript, both ScriptLine forms, and
// RunScriptLine handing a line to the host.
#include "Fixtures.h"
#include "binding/ScriptLine.h"

namespace orvane_test {
namespace {

class ScriptLineTest : public HostTest {};

std::string Utf8(const XSI::CString& text) { return host::ToUtf8(text); }

// A literal is the text in double quotes, each quote inside doubled, every
// other character kept as it is.
TEST_F(ScriptLineTest, QuoteVBScriptEnclosesTheTextAndDoublesItsQuotes) {
  struct Case {
    const char* rule;
    const char* text;
    const char* literal;
  };
  const Case cases[] = {
      // The empty text is an empty literal.
      {"empty", "", R"("")"},
      // Plain text is only enclosed.
      {"plain", "Arm.B1", R"("Arm.B1")"},
      // Blanks, colons and apostrophes need nothing.
      {"blanks and colons", "B: it's a bone", R"("B: it's a bone")"},
      // A quote inside is doubled.
      {"one quote", R"(a"b)", R"("a""b")"},
      // Quotes at the ends and in a row are each doubled.
      {"quotes only", R"("")", R"("""""")"},
      // Text that would end the literal and start a command stays inside it.
      {"smuggled command", R"(x" : DeleteObj "y)", R"("x"" : DeleteObj ""y")"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.literal, Utf8(orvane::QuoteVBScript(host::FromUtf8(k.text)))) << k.rule;
  }
}

// A command alone is its name; with an argument, the name, one blank and the
// argument as a literal.
TEST_F(ScriptLineTest, ScriptLineIsTheCommandAndItsQuotedArgument) {
  EXPECT_EQ("ResetActor", Utf8(orvane::ScriptLine(orvane::kResetActor)));
  EXPECT_EQ(R"(RemoveFlexEnv "Tube")",
            Utf8(orvane::ScriptLine(orvane::kRemoveFlexEnv, host::FromUtf8("Tube"))));
  EXPECT_EQ(R"(DeleteObj "B:Say ""hi""")",
            Utf8(orvane::ScriptLine(orvane::kDeleteObj, XSI::CString(orvane::kBranchMarker) +
                                                            host::FromUtf8(R"(Say "hi")"))));
}

// RunScriptLine runs the line in the host and hands back its error
// descriptor: OK when the command took effect, a failure otherwise.
TEST_F(ScriptLineTest, RunScriptLineRunsTheLineAndReportsTheOutcome) {
  const CRef holder = host::AddNull(host::SceneRoot(), "Holder");
  const CRef child = host::AddNull(holder, "Child");
  XSI::Application application;

  XSI::CScriptErrorDescriptor deleted = orvane::RunScriptLine(
      application, orvane::ScriptLine(orvane::kDeleteObj, host::FromUtf8("B:Holder")));
  EXPECT_TRUE(deleted.GetCode() == XSI::CStatus::OK);
  EXPECT_FALSE(host::Exists(holder));
  EXPECT_FALSE(host::Exists(child));

  XSI::CScriptErrorDescriptor missing = orvane::RunScriptLine(
      application, orvane::ScriptLine(orvane::kDeleteObj, host::FromUtf8("Nobody")));
  EXPECT_TRUE(missing.GetCode() != XSI::CStatus::OK);
}

}  // namespace
}  // namespace orvane_test
