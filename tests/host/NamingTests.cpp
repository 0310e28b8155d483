// Names: defaults and numbering, uniqueness per model, full names, legal
// characters, and names that follow an object into another model.
#include "SceneHelpers.h"

namespace orvane_test {
namespace {

// ---------------------------------------------------------------- names

TEST_F(SceneTest, DefaultNamesTakeTheSmallestFreeNumber) {
  XSI::X3DObject scene(host::SceneRoot());
  XSI::ChainRoot first, second;
  ASSERT_TRUE(
      scene.Add2DChain({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, XSI::si2DChainAlignNormal, L"", first)
          .Succeeded());
  ASSERT_TRUE(scene.Add3DChain({0, 1, 0}, {1, 1, 0}, {0, 0, 1}, L"", second).Succeeded());
  EXPECT_EQ(NamesOf(host::Descendants(host::SceneRoot())),
            (std::vector<std::string>{"root", "bone", "eff", "root1", "bone1", "eff1"}));

  CRef n0 = host::AddNull(host::SceneRoot(), "");
  CRef n1 = host::AddNull(host::SceneRoot(), "");
  CRef n2 = host::AddNull(host::SceneRoot(), "");
  EXPECT_EQ(NamesOf({n0, n1, n2}), (std::vector<std::string>{"null", "null1", "null2"}));
  EXPECT_EQ(host::Name(MakeTube(host::SceneRoot(), "", 0, 1, 2)), "polymsh");
  EXPECT_EQ(host::Name(MakeTube(host::SceneRoot(), "", 0, 1, 2)), "polymsh1");
  EXPECT_EQ(host::Name(host::AddModel(host::SceneRoot(), "")), "Model");

  // A deleted name is free again: the smallest free number comes back first.
  ASSERT_TRUE(Delete("null2"));
  ASSERT_TRUE(Delete("null1"));
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null1");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null2");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null3");
  ASSERT_TRUE(Delete("null"));
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "")), "null");
  // An asked-for name that is taken is numbered the same way.
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "null")), "null4");
}

TEST_F(SceneTest, NamesAreUniquePerModelAndFullNamesRunThroughTheModels) {
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  CRef inner = host::AddModel(rig, "Inner");
  CRef top = host::AddNull(host::SceneRoot(), "Arm");
  CRef inRig = host::AddNull(rig, "Arm");
  CRef again = host::AddNull(rig, "Arm");
  CRef deep = host::AddNull(inner, "Arm");
  CRef below = host::AddNull(inRig, "Hand");  // a null's children share its model

  EXPECT_EQ(NamesOf({top, inRig, again, deep}),
            (std::vector<std::string>{"Arm", "Arm", "Arm1", "Arm"}));
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(top).GetFullName()), "Arm");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(inRig).GetFullName()), "Rig.Arm");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(deep).GetFullName()), "Rig.Inner.Arm");
  EXPECT_EQ(host::ToUtf8(below.GetAsText()), "Rig.Hand");
  EXPECT_EQ(host::ToUtf8(XSI::SIObject(host::SceneRoot()).GetFullName()), "Scene_Root");
  EXPECT_EQ(host::ToUtf8(XSI::Application().GetActiveSceneRoot().GetName()), "Scene_Root");

  // Look-up by full name, from the outermost model below the scene root.
  EXPECT_EQ(host::Find("Arm"), top);
  EXPECT_EQ(host::Find("Rig.Arm"), inRig);
  EXPECT_EQ(host::Find("Rig.Arm1"), again);
  EXPECT_EQ(host::Find("Rig.Inner.Arm"), deep);
  EXPECT_EQ(host::Find("Rig.Hand"), below);
  EXPECT_EQ(host::Find("Rig"), rig);
  EXPECT_EQ(host::Find("Scene_Root"), host::SceneRoot());
  EXPECT_EQ(host::Find("Inner.Arm"), CRef());
  EXPECT_EQ(host::Find("Rig.Arm.Hand"), CRef());
  EXPECT_EQ(host::Find("Rig.Nope"), CRef());
  EXPECT_EQ(host::Find(""), CRef());

  // A property's full name is its owner's and its own.
  CRef chain = MakeChain(rig, 1);
  CRef property = XSI::SceneItem(host::Bones(chain)[0]).GetProperties()[0];
  EXPECT_EQ(host::FullName(property), "Rig.bone.Kinematic Chain");
  EXPECT_EQ(host::Find("Rig.bone.Kinematic Chain"), property);
}

TEST_F(SceneTest, PutNameWithATakenNameGivesTheNextNumberedForm) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef c = host::AddNull(host::SceneRoot(), "C");
  XSI::SIObject bObject(b), cObject(c);

  EXPECT_TRUE(bObject.PutName(L"A").Succeeded());
  EXPECT_TRUE(cObject.PutName(L"A").Succeeded());
  EXPECT_EQ(NamesOf({a, b, c}), (std::vector<std::string>{"A", "A1", "A2"}));
  EXPECT_GE(JournalIndex("PutName B -> A1"), 0);
  // An object keeps its own name when given it again.
  EXPECT_TRUE(XSI::SIObject(a).PutName(L"A").Succeeded());
  EXPECT_EQ(host::Name(a), "A");
  // Renaming frees the old name.
  EXPECT_TRUE(bObject.PutName(L"Q").Succeeded());
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "A")), "A1");
  EXPECT_EQ(host::Find("Q"), b);
}

TEST_F(SceneTest, RenamingAfterTheOldObjectIsDeletedTakesItsName) {
  CRef old = MakeChain(host::SceneRoot(), 1, Vector3d::Zero(), {false, Vector3d::UnitZ(), {"R"}});
  CRef fresh = MakeChain(host::SceneRoot(), 1, Vector3d(0, 1, 0));
  XSI::SIObject freshRoot(fresh);
  ASSERT_TRUE(freshRoot.PutName(L"R").Succeeded());
  EXPECT_EQ(NameOf(freshRoot), "R1");  // read, then rename while the old one lives
  ASSERT_TRUE(Delete("R"));
  EXPECT_LT(JournalIndex("GetName R1"), JournalIndex("Delete R"));  // reads are journaled too
  EXPECT_FALSE(old.IsValid());
  ASSERT_TRUE(freshRoot.PutName(L"R").Succeeded());
  EXPECT_EQ(NameOf(freshRoot), "R");
  EXPECT_LT(JournalIndex("Delete R"), JournalIndex("PutName R1 -> R"));
}

TEST_F(SceneTest, NamesLoseDotsAndControlCharactersAndKeepEverythingElse) {
  struct Case {
    const char* rule;
    std::string asked, kept;
  };
  const Case cases[] = {
      // The separator of full names becomes '_'.
      {"dot", "Arm.L", "Arm_L"},
      // A tab, a line break and DEL are control characters.
      {"tab", "a\tb", "a_b"},
      {"line break", "a\nb\r", "a_b_"},
      {"delete", "a\x7f", "a_"},
      // Double quotes, blanks and ':' are kept, so quoting in scripts is exercised.
      {"quotes, blanks and colons", "say \"hi\": now", "say \"hi\": now"},
      // Other characters are kept as they are.
      {"non-ASCII", "\xc3\xa9paule-1 #2", "\xc3\xa9paule-1 #2"},
  };
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    CRef created = host::AddNull(rig, c.asked);
    EXPECT_EQ(host::Name(created), c.kept);
    EXPECT_EQ(host::Find("Rig." + c.kept), created);
    CRef renamed = host::AddNull(host::SceneRoot(), "x");
    ASSERT_TRUE(XSI::SIObject(renamed).PutName(host::FromUtf8(c.asked)).Succeeded());
    EXPECT_EQ(host::Name(renamed), c.kept);
    EXPECT_EQ(host::FullName(renamed), c.kept);
  }
}

TEST_F(SceneTest, LegalNameIsTheNameTheHostGivesBeforeNumbering) {
  struct Case {
    const char* rule;
    std::string asked, legal;
  };
  const Case cases[] = {
      // Every '.' becomes '_', since it separates models in full names.
      {"dots", "a.b..c.", "a_b__c_"},
      // The control characters are those below 0x20, and 0x7f.
      {"first control character", std::string("a\x01", 2), "a_"},
      {"last control character below blank", "\x1f", "_"},
      {"blank", " ", " "},
      {"tilde", "~", "~"},
      {"delete", "\x7f", "_"},
      // Everything beyond ASCII is kept, C1 controls included.
      {"U+0080", "\xc2\x80", "\xc2\x80"},
      {"beyond the Basic Multilingual Plane", "\xf0\x9f\xa6\xb4", "\xf0\x9f\xa6\xb4"},
      // Invalid UTF-8 reads as U+FFFD.
      {"invalid UTF-8", "a\xff", "a\xef\xbf\xbd"},
      // A name that needs nothing keeps every character.
      {"already legal", "Arm_L 2", "Arm_L 2"},
  };
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 1, 2);
  CRef envelope = host::ApplyEnvelope(mesh, {host::AddNull(host::SceneRoot(), "D")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(host::LegalName(c.asked), c.legal);
    // Created, renamed, and on an object that is no 3D object alike.
    CRef model = host::AddModel(host::SceneRoot(), c.rule);
    EXPECT_EQ(host::Name(host::AddNull(model, c.asked)), c.legal);
    CRef renamed = host::AddNull(model, "x");
    host::Rename(renamed, c.asked);
    EXPECT_EQ(host::Name(renamed), c.legal + "1");  // the created one holds it
    host::Rename(envelope, c.asked);
    EXPECT_EQ(host::Name(envelope), c.legal);
  }
  // "" stays "": an object asked so takes its kind's default.
  EXPECT_EQ(host::LegalName(""), "");
}

TEST_F(SceneTest, ATakenNameIsNumberedWithTheWholeAskedNameAsBase) {
  struct Case {
    const char* rule;
    std::vector<std::string> present;
    std::string asked, given;
  };
  const Case cases[] = {
      // A free name is given as asked.
      {"free", {}, "bone", "bone"},
      // A taken one takes the smallest free number from 1.
      {"taken", {"bone"}, "bone", "bone1"},
      {"gap", {"bone", "bone1", "bone3"}, "bone", "bone2"},
      // A numbered form asked for is a base of its own.
      {"numbered form taken", {"bone", "bone1"}, "bone1", "bone11"},
      // A leading zero makes no numbered form, so 1 is still free.
      {"leading zero", {"bone", "bone01"}, "bone", "bone1"},
      {"digits only", {"7"}, "7", "71"},
      // The legal form is what is numbered.
      {"legal form", {"a_b"}, "a.b", "a_b1"},
      // A default name is numbered like any other.
      {"default", {"null"}, "", "null1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    CRef model = host::AddModel(host::SceneRoot(), c.rule);
    for (const std::string& name : c.present)
      ASSERT_EQ(host::Name(host::AddNull(model, name)), name);
    CRef asked = host::AddNull(model, c.asked);
    EXPECT_EQ(host::Name(asked), c.given);
    EXPECT_EQ(host::Find(std::string(c.rule) + "." + c.given), asked);
  }
}

TEST_F(SceneTest, NamesFollowAnObjectIntoTheModelItMovesInto) {
  CRef rig = host::AddModel(host::SceneRoot(), "Rig");
  CRef taken = host::AddNull(rig, "Arm");
  CRef arm = host::AddNull(host::SceneRoot(), "Arm");
  CRef hand = host::AddNull(arm, "Hand");
  ASSERT_TRUE(XSI::X3DObject(rig).AddChild(Array({arm})).Succeeded());
  EXPECT_EQ(host::FullName(taken), "Rig.Arm");
  EXPECT_EQ(host::FullName(arm), "Rig.Arm1");
  EXPECT_EQ(host::FullName(hand), "Rig.Hand");
  // The names it held in the scene root's namespace are free again.
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "Arm")), "Arm");
  EXPECT_EQ(host::Name(host::AddNull(host::SceneRoot(), "Hand")), "Hand");
}

}  // namespace
}  // namespace orvane_test
