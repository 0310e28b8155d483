// The selection through the SDK face: items, modes, clearing, the filter
// and component items.
#include "Fixtures.h"

namespace orvane_test {
namespace {

using XSI::CRefArray;

class SelectionTest : public HostTest {};

// Each call goes through a new Application, yet the tests see one shared selection: what
// host::Select or an earlier handle changed shows up in the next call's result. The state
// therefore belongs to the host, not to the returned handle.
XSI::Selection TheSelection() { return XSI::Application().GetSelection(); }

// Copies the array by index into a vector so that one EXPECT_EQ checks length, order and identity
// together. An empty array gives an empty vector.
std::vector<CRef> Refs(const CRefArray& array) {
  std::vector<CRef> out;
  for (long i = 0; i < array.GetCount(); ++i) out.push_back(array[i]);
  return out;
}

TEST_F(SelectionTest, AddSelectsAloneOrAsABranchAndReAddingUpdatesTheMode) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef b = host::AddNull(host::SceneRoot(), "B");
  CRef c = host::AddNull(host::SceneRoot(), "C");
  CRef unselected = host::AddNull(host::SceneRoot(), "U");
  XSI::Selection selection = TheSelection();

  ASSERT_TRUE(selection.Add(a, XSI::siSelectNode).Succeeded());
  ASSERT_TRUE(selection.Add(b, XSI::siSelectBranch).Succeeded());
  ASSERT_TRUE(selection.Add(c).Succeeded());  // alone by default
  // A goes from node to branch and B from branch to node, so both directions of a mode change are
  // covered. Neither call may append a second entry: five Add calls leave three items.
  ASSERT_TRUE(selection.Add(a, XSI::siSelectBranch).Succeeded());
  ASSERT_TRUE(selection.Add(b, XSI::siSelectNode).Succeeded());

  // Selection order is kept when an item takes a new mode.
  EXPECT_EQ(Refs(selection.GetArray()), (std::vector<CRef>{a, b, c}));
  EXPECT_EQ(selection.GetCount(), 3);
  struct Case {
    const char* rule;
    CRef ref;
    // The two queries are not opposites. siBranch matches only an item selected as a branch, while
    // siNode matches an item selected in either mode, so A gives true for both and B only for
    // siNode.
    bool asBranch, inAnyMode;
  };
  const Case cases[] = {
      // Re-added as a branch: selected as a branch.
      {"A", a, true, true},
      // Re-added alone: selected, not as a branch.
      {"B", b, false, true},
      // Added alone.
      {"C", c, false, true},
      // Never added.
      {"U", unselected, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rule);
    XSI::ProjectItem item(k.ref);
    EXPECT_EQ(item.GetSelected(XSI::siBranch), k.asBranch);
    EXPECT_EQ(item.GetSelected(XSI::siNode), k.inAnyMode);
  }
  // Items come in selection order, so index 0 is A, now a branch, and index 1 is B, now alone.
  std::vector<host::SelectedItem> items = host::SelectionItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].branch);
  EXPECT_FALSE(items[1].branch);
  // The journal holds a line for each call rather than for each item, with mode=1 for a node and
  // mode=2 for a branch. The line for C shows the default argument arriving as mode=1.
  EXPECT_EQ(JournalLines("Selection.Add"), (std::vector<std::string>{
                                               "Selection.Add A mode=1",
                                               "Selection.Add B mode=2",
                                               "Selection.Add C mode=1",
                                               "Selection.Add A mode=2",
                                               "Selection.Add B mode=1",
                                           }));
  EXPECT_GE(JournalIndex("Selection.GetArray"), 0);
}

TEST_F(SelectionTest, ClearEmptiesTheSelectionAndAddRefusesWhatCannotBeSelected) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef gone = host::AddNull(host::SceneRoot(), "Gone");
  XSI::Selection selection = TheSelection();
  ASSERT_TRUE(selection.Add(a, XSI::siSelectBranch).Succeeded());
  ASSERT_TRUE(selection.Add(gone).Succeeded());
  ASSERT_TRUE(host::RunScript("DeleteObj \"Gone\"").GetCode().Succeeded());
  // A deleted object leaves the selection.
  EXPECT_EQ(Refs(selection.GetArray()), (std::vector<CRef>{a}));

  // The variable still holds a reference to the deleted object, which must be refused just like an
  // empty one. The count of 1 afterwards shows that the refused calls left A in place.
  EXPECT_FALSE(selection.Add(gone).Succeeded());
  EXPECT_FALSE(selection.Add(CRef()).Succeeded());
  EXPECT_FALSE(selection.Add(selection.GetRef()).Succeeded());  // the selection itself
  EXPECT_EQ(selection.GetCount(), 1);

  ASSERT_TRUE(selection.Clear().Succeeded());
  EXPECT_EQ(selection.GetCount(), 0);
  EXPECT_EQ(selection.GetArray().GetCount(), 0);
  // A was selected as a branch, but siNode answers for either mode, so false here means it is not
  // selected at all.
  EXPECT_FALSE(XSI::ProjectItem(a).GetSelected(XSI::siNode));
  EXPECT_GE(JournalIndex("Selection.Clear"), 0);
}

TEST_F(SelectionTest, TheFilterIsObjectByDefaultAndVertexWhenSet) {
  EXPECT_EQ(host::ToUtf8(TheSelection().GetFilter().GetName()), "object");
  host::SetSelectionFilter("Vertex");
  EXPECT_EQ(host::ToUtf8(TheSelection().GetFilter().GetName()), "Vertex");
  EXPECT_EQ(host::SelectionFilter(), "Vertex");
  // The filter is reset along with the scene, so a value set by one test does not outlive a reset.
  host::ResetScene();
  EXPECT_EQ(host::ToUtf8(TheSelection().GetFilter().GetName()), "object");
}

TEST_F(SelectionTest, ComponentItemsStandAsSubcomponentsThatTheObjectFamilyFilterDrops) {
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  host::Select(a, true);
  // Three vertices of one mesh make a single selection item, which is why the array below has two
  // entries and not four.
  CRef sub = host::SelectComponents(mesh, XSI::siVertexID, {4, 1, 7});

  CRefArray array = TheSelection().GetArray();
  ASSERT_EQ(Refs(array), (std::vector<CRef>{a, sub}));
  EXPECT_EQ(sub.GetClassID(), XSI::siSubComponentID);
  XSI::CStringArray families;
  families.Add(L"");
  families.Add(XSI::si3DObjectFamily);
  // The family list keeps the null and drops the component item; the empty list on the next line
  // restricts nothing, so both stay.
  EXPECT_EQ(Refs(array.Filter(L"", families, L"")), (std::vector<CRef>{a}));
  EXPECT_EQ(Refs(array.Filter(L"", XSI::CStringArray(), L"")), (std::vector<CRef>{a, sub}));
  // Deleting the mesh takes its components out of the selection.
  ASSERT_TRUE(host::RunScript("DeleteObj \"Skin\"").GetCode().Succeeded());
  EXPECT_EQ(Refs(TheSelection().GetArray()), (std::vector<CRef>{a}));
}

}  // namespace
}  // namespace orvane_test
