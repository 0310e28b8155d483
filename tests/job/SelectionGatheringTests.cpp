// Turning the selection into the objects a run processes, on the object path
// (branch selections expand) and the "Vertex" path (owners of components).
#include <functional>

#include "Fixtures.h"
#include "job/SelectionGathering.h"

namespace orvane_test {
namespace {

class GatheringTest : public HostTest {
 public:
  //   Scene_Root
  //   |- A --- B --- C
  //   |   '--- D
  //   |- N
  //   '- MeshA, MeshB (meshes)
  void SetUp() override {
    HostTest::SetUp();
    a = host::AddNull(host::SceneRoot(), "A");
    b = host::AddNull(a, "B");
    c = host::AddNull(b, "C");
    d = host::AddNull(a, "D");
    n = host::AddNull(host::SceneRoot(), "N");
    meshA = MakeTube(host::SceneRoot(), "MeshA", 0, 1, 2);
    meshB = MakeTube(host::SceneRoot(), "MeshB", 0, 1, 2);
  }
  std::vector<CRef> Gather() {
    XSI::CRefArray out;
    orvane::CollectSelectedObjects(out);
    return ToVector(out);
  }
  CRef a, b, c, d, n, meshA, meshB;
};

struct Case {
  const char* rule;
  std::function<void(GatheringTest&)> select;
  std::function<std::vector<CRef>(GatheringTest&)> expected;
};

TEST_F(GatheringTest, GathersWhatTheSelectionNames) {
  const Case cases[] = {
      // An object selected alone is listed itself.
      {"alone", [](GatheringTest& t) { host::Select(t.n); },
       [](GatheringTest& t) { return std::vector<CRef>{t.n}; }},
      // A branch stands for its descendants in search order, not itself.
      {"branch", [](GatheringTest& t) { host::Select(t.a, true); },
       [](GatheringTest& t) {
         return std::vector<CRef>{t.b, t.c, t.d};
       }},
      // An object selected alone inside a selected branch is listed twice.
      {"twice",
       [](GatheringTest& t) {
         host::Select(t.a, true);
         host::Select(t.c);
       },
       [](GatheringTest& t) {
         return std::vector<CRef>{t.b, t.c, t.d, t.c};
       }},
      // Outside the "Vertex" filter a component item is dropped by the
      // 3D-object family filter.
      {"family filter",
       [](GatheringTest& t) {
         host::SelectComponents(t.meshA, XSI::siVertexID, {0, 1});
         host::Select(t.n);
       },
       [](GatheringTest& t) { return std::vector<CRef>{t.n}; }},
      // "Vertex": each qualifying item gives its owner, the same mesh twice.
      {"vertex owners",
       [](GatheringTest& t) {
         host::SetSelectionFilter("Vertex");
         host::SelectComponents(t.meshA, XSI::siVertexID, {0});
         host::SelectComponents(t.meshA, XSI::siVertexID, {3, 2});
       },
       [](GatheringTest& t) {
         return std::vector<CRef>{t.meshA, t.meshA};
       }},
      // "Vertex": an item without subcomponent ends the scan.
      {"scan ends",
       [](GatheringTest& t) {
         host::SetSelectionFilter("Vertex");
         host::SelectComponents(t.meshA, XSI::siVertexID, {0});
         host::Select(t.n);
         host::SelectComponents(t.meshB, XSI::siVertexID, {1});
       },
       [](GatheringTest& t) { return std::vector<CRef>{t.meshA}; }},
      // "Vertex": components of another class contribute nothing.
      {"other class",
       [](GatheringTest& t) {
         host::SetSelectionFilter("Vertex");
         host::SelectComponents(t.meshA, XSI::siEdgeID, {0});
         host::SelectComponents(t.meshB, XSI::siPolygonID, {0});
       },
       [](GatheringTest&) { return std::vector<CRef>{}; }},
  };
  for (const Case& c : cases) {
    host::ClearSelection();
    host::SetSelectionFilter("object");
    c.select(*this);
    EXPECT_EQ(Gather(), c.expected(*this)) << c.rule;
  }
}

class VertexRunTest : public ModuleTest {};

TEST_F(VertexRunTest, ComponentsOfAnotherClassLeaveNothingToSplit) {
  CRef mesh = MakeTube(host::SceneRoot(), "Mesh", 0, 1, 2);
  host::SetSelectionFilter("Vertex");
  host::SelectComponents(mesh, XSI::siEdgeID, {0});
  EXPECT_EQ(RunOrvane(), XSI::CStatus::OK);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"Please select bone(s) to split."});
}

}  // namespace
}  // namespace orvane_test
