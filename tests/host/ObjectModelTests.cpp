// The scripting object model behind CComAPIHandler: from the application
// through the selection to each selected component.
#include "Fixtures.h"

namespace orvane_test {
namespace {

using XSI::CComAPIHandler;
using XSI::CValue;
using XSI::CValueArray;

// Exercises late-bound access by name: each test puts objects or components into the host's
// selection, creates an XSI.Application handler and reaches the rest through values that are
// wrapped in further handlers. The path runs from Selection to Item, Subcomponent,
// ComponentCollection and Item again, where a value converts to a CRef. The selection has to be
// made before its count and items are read, and a failed step shows up as an empty value or a
// failing status.
class ObjectModelTest : public HostTest {};

// Builds the one-element argument list that Item expects. The index is passed on unchecked, so
// Index(-1) can serve as a failing input.
CValueArray Index(long i) {
  CValueArray arguments(1);
  arguments[0] = CValue(static_cast<XSI::LONG>(i));
  return arguments;
}

TEST_F(ObjectModelTest, TheObjectModelWalksFromTheApplicationToEachComponent) {
  //   selection: A (whole object), Skin vertices 4, 1, 7, Skin edges 2
  CRef a = host::AddNull(host::SceneRoot(), "A");
  CRef mesh = MakeTube(host::SceneRoot(), "Skin", 0, 2, 3);
  host::Select(a);
  host::SelectComponents(mesh, XSI::siVertexID, {4, 1, 7});
  // This adds to the selection instead of replacing it, and edges of Skin form an item apart from
  // its vertices.
  host::SelectComponents(mesh, XSI::siEdgeID, {2});

  CComAPIHandler application;
  ASSERT_TRUE(application.CreateInstance(L"XSI.Application").Succeeded());
  CComAPIHandler selection(application.GetProperty(L"Selection"));
  // Count is in items, not components: A, the vertex group and the edge group make 3, although 1 +
  // 3 + 1 = 5 things were picked.
  EXPECT_EQ(static_cast<XSI::LONG>(selection.GetProperty(L"Count")), 3);

  CValue item;
  ASSERT_TRUE(selection.Invoke(L"Item", XSI::siDispatchMethod, item, Index(0)).Succeeded());
  // A whole object has no subcomponent.
  EXPECT_TRUE(CComAPIHandler(item).GetProperty(L"Subcomponent").IsEmpty());

  ASSERT_TRUE(selection.Invoke(L"Item", XSI::siDispatchMethod, item, Index(1)).Succeeded());
  CComAPIHandler sub(CComAPIHandler(item).GetProperty(L"Subcomponent"));
  EXPECT_EQ(static_cast<CRef>(sub.GetProperty(L"Parent3DObject")), mesh);
  CComAPIHandler collection(sub.GetProperty(L"ComponentCollection"));
  // An assertion, because the loop below asks for exactly the indices 0 to 2.
  ASSERT_EQ(static_cast<XSI::LONG>(collection.GetProperty(L"Count")), 3);
  std::vector<std::string> texts;
  for (long i = 0; i < 3; ++i) {
    CValue component;
    ASSERT_TRUE(collection.Invoke(L"Item", XSI::siDispatchMethod, component, Index(i)).Succeeded());
    CRef ref = static_cast<CRef>(component);
    EXPECT_EQ(ref.GetClassID(), XSI::siVertexID);
    EXPECT_TRUE(XSI::CBase(ref).IsA(XSI::siVertexID));
    texts.push_back(host::ToUtf8(ref.GetAsText()));
  }
  // Components keep the order in which they were selected, 4, 1, 7, and are not sorted.
  EXPECT_EQ(texts, (std::vector<std::string>{"Skin.pnt[4]", "Skin.pnt[1]", "Skin.pnt[7]"}));

  ASSERT_TRUE(selection.Invoke(L"Item", XSI::siDispatchMethod, item, Index(2)).Succeeded());
  CComAPIHandler edges(CComAPIHandler(CComAPIHandler(item).GetProperty(L"Subcomponent"))
                           .GetProperty(L"ComponentCollection"));
  CValue edge;
  ASSERT_TRUE(edges.Invoke(L"Item", XSI::siDispatchMethod, edge, Index(0)).Succeeded());
  EXPECT_EQ(static_cast<CRef>(edge).GetClassID(), XSI::siEdgeID);

  // A property read through Invoke works as GetProperty does.
  CValue count;
  EXPECT_TRUE(selection.Invoke(L"Count", XSI::siDispatchPropertyGet, count).Succeeded());
  EXPECT_EQ(static_cast<XSI::LONG>(count), 3);
}

// Exactly one item is selected here, which makes 0 the only valid index for the Item calls at the
// end.
TEST_F(ObjectModelTest, UnknownNamesInTheObjectModelGiveEmptyValuesAndFailures) {
  host::SelectComponents(MakeTube(host::SceneRoot(), "Skin", 0, 2, 3), XSI::siVertexID, {0});
  CComAPIHandler application;
  EXPECT_FALSE(application.CreateInstance(L"XSI.Nope").Succeeded());
  // After the failed creation the handler is still empty, yet it can be used again for the
  // successful call below.
  EXPECT_TRUE(application.GetProperty(L"Selection").IsEmpty());
  ASSERT_TRUE(application.CreateInstance(L"XSI.Application").Succeeded());
  CComAPIHandler selection(application.GetProperty(L"Selection"));

  struct Case {
    const char* rule;
    CComAPIHandler handler;
    const wchar_t* name;
  };
  const Case properties[] = {
      // The application has no "Count".
      {"application", application, L"Count"},
      // The selection has no "Selection".
      {"selection", selection, L"Selection"},
      // Names are matched exactly.
      {"case", application, L"selection"},
      // An empty handle has nothing.
      {"empty handle", CComAPIHandler(), L"Count"},
  };
  for (const Case& c : properties) {
    SCOPED_TRACE(c.rule);
    EXPECT_TRUE(c.handler.GetProperty(c.name).IsEmpty());
    // Starts out non-empty, so the check below proves that the failing Invoke cleared it.
    CValue result = CValue(true);
    // Invoke runs on a copy because c is const.
    CComAPIHandler handler = c.handler;
    EXPECT_FALSE(handler.Invoke(c.name, XSI::siDispatchPropertyGet, result).Succeeded());
    EXPECT_TRUE(result.IsEmpty());
  }
  CValue result;
  // An unknown method, an index past the end, and a missing index fail.
  EXPECT_FALSE(selection.Invoke(L"Nope", XSI::siDispatchMethod, result, Index(0)).Succeeded());
  // With one item selected, 1 is the first index past the end.
  EXPECT_FALSE(selection.Invoke(L"Item", XSI::siDispatchMethod, result, Index(1)).Succeeded());
  EXPECT_FALSE(selection.Invoke(L"Item", XSI::siDispatchMethod, result, Index(-1)).Succeeded());
  EXPECT_FALSE(selection.Invoke(L"Item", XSI::siDispatchMethod, result).Succeeded());
  EXPECT_TRUE(result.IsEmpty());
}

}  // namespace
}  // namespace orvane_test
