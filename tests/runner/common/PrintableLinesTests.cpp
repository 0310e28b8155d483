// Names are shown escaped: control characters of C0 and C1, marks and
// overrides of text direction, invalid bytes; line by line on a stream.
#include <gtest/gtest.h>

#include <sstream>

#include "runner/common/InputError.h"
#include "runner/common/PrintableLines.h"

namespace orvane::runner {
namespace {

TEST(Printable, EscapesEveryCharacterThatWouldActOnTheTerminalOrTheTextAroundIt) {
  struct Case {
    const char* rule;
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"plain text and other scripts stay", "Bone_\xc3\xa9\xe6\x89\x8b",
       "Bone_\xc3\xa9\xe6\x89\x8b"},
      {"C0 escape", "a\x1b[2Jb", "a\\u001B[2Jb"},
      {"C1 next line",
       "a\xc2\x85"
       "b",
       "a\\u0085b"},
      {"C1 control sequence introducer",
       "a\xc2\x9b"
       "31mb",
       "a\\u009B31mb"},
      {"right-to-left override",
       "ab\xe2\x80\xae"
       "cd",
       "ab\\u202Ecd"},
      {"left-to-right embedding",
       "\xe2\x80\xaa"
       "x",
       "\\u202Ax"},
      {"first strong isolate and pop", "\xe2\x81\xa8x\xe2\x81\xa9", "\\u2068x\\u2069"},
      {"right-to-left mark", "x\xe2\x80\x8f", "x\\u200F"},
      {"Arabic letter mark", "x\xd8\x9c", "x\\u061C"},
      {"invalid byte", "x\xff", "x\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.rule;
}

TEST(PrintableLines, PassesEachLineThroughPrintableHowEverItIsWritten) {
  std::ostringstream target;
  {
    PrintableLines out(target);
    // A name's bytes split across writes still make one character.
    out << "B\xe2\x80"
        << "\xae"
           "2: split\n";
    out << "line " << 2 << '\n' << "unfinished \xc2\x85";
    out.flush();
    EXPECT_EQ(target.str(), "B\\u202E2: split\nline 2\n");
  }
  EXPECT_EQ(target.str(), "B\\u202E2: split\nline 2\nunfinished \\u0085");
}

}  // namespace
}  // namespace orvane::runner
