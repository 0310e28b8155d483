// UTF-8 and wide text: names beyond the Basic Multilingual Plane through
// both faces, and what invalid text becomes.
#include "SceneHelpers.h"

namespace orvane_test {
namespace {

class TextTest : public HostTest {};

// U+1F9B4 (bone), four bytes in UTF-8, a surrogate pair in UTF-16.
const std::string kBone = "\xF0\x9F\xA6\xB4";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST_F(TextTest, ANameBeyondTheBasicMultilingualPlaneRoundTripsThroughBothFaces) {
  // Control face in, both faces out.
  CRef femur = host::AddNull(host::SceneRoot(), "Femur" + kBone);
  EXPECT_EQ(host::Name(femur), "Femur" + kBone);
  EXPECT_EQ(host::Find("Femur" + kBone), femur);
  CString sdkName = XSI::SIObject(femur).GetName();
  EXPECT_EQ(sdkName.Wide(), std::wstring(L"Femur\U0001F9B4"));
  EXPECT_EQ(std::string(sdkName.GetAsciiString()), "Femur" + kBone);
  EXPECT_EQ(host::ToUtf8(sdkName), "Femur" + kBone);

  // SDK face in, control face, journal and scripts out.
  ASSERT_TRUE(XSI::SIObject(femur).PutName(CString(L"\U0001F9B4Tibia")).Succeeded());
  EXPECT_EQ(host::Name(femur), kBone + "Tibia");
  EXPECT_GE(JournalIndex("PutName Femur" + kBone + " -> " + kBone + "Tibia"), 0);
  CRef chain = MakeChain(host::SceneRoot(), 1, Vector3d::Zero(),
                         {false, Vector3d::UnitZ(), {kBone, kBone + kBone, "e" + kBone}});
  EXPECT_EQ(NamesOf({chain, host::Bones(chain)[0], host::Effector(chain)}),
            (std::vector<std::string>{kBone, kBone + kBone, "e" + kBone}));
  EXPECT_TRUE(Delete(kBone + "Tibia"));
  EXPECT_FALSE(host::Exists(femur));
  EXPECT_EQ(host::LegalName(kBone + "." + kBone), kBone + "_" + kBone);
}

TEST_F(TextTest, EachInvalidUtf8SequenceBecomesOneReplacementCharacter) {
  struct Case {
    const char* rule;
    std::string given, read;
  };
  const Case cases[] = {
      // Valid text of every length round-trips exactly.
      {"one to four bytes", "a\xc3\xa9\xe2\x82\xac" + kBone, "a\xc3\xa9\xe2\x82\xac" + kBone},
      // A byte that starts no sequence.
      {"stray continuation byte", "a\x80z", "a" + kReplacement + "z"},
      {"invalid lead byte", "\xff", kReplacement},
      // A sequence cut short, inside the text or at its end.
      {"truncated before ASCII", "\xe2\x82z", kReplacement + "z"},
      {"truncated at the end", "ab\xe2\x82", "ab" + kReplacement},
      // Well-formed bytes that encode no valid code point.
      {"overlong form", "\xc0\xaf", kReplacement},
      {"encoded surrogate", "\xed\xa0\x80", kReplacement},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(host::ToUtf8(host::FromUtf8(c.given)), c.read);
    // A name given so is stored as read.
    CRef model = host::AddModel(host::SceneRoot(), c.rule);
    EXPECT_EQ(host::Name(host::AddNull(model, c.given)), c.read);
  }
}

TEST_F(TextTest, WideTextThatIsNoUnicodeReadsAsReplacementCharacters) {
  // A lone surrogate cannot be written in UTF-8.
  std::wstring lone(1, static_cast<wchar_t>(0xD800));
  EXPECT_EQ(host::ToUtf8(CString(lone + L"a")), kReplacement + "a");
  std::wstring trail(1, static_cast<wchar_t>(0xDC00));
  EXPECT_EQ(host::ToUtf8(CString(L"a" + trail)), "a" + kReplacement);
}

}  // namespace
}  // namespace orvane_test
