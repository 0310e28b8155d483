// The tree of the host's scene: a mesh's line lists every envelope's
// deformers, numbered from 1 when it has several.
#include <gtest/gtest.h>

#include "runner/formats/json/SceneJsonRead.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/Tree.h"

namespace orvane::runner {
namespace {

// M (model)
// `R -> B1 -> B2 -> B3 -> E (chain)
// `S (mesh of four points): envelope 1 on B1 and B2, envelope 2 on B2 and B3
SceneRecord TwoEnvelopes() {
  return ReadSceneJson(ParseJson(R"({
    "orvaneScene": 1,
    "objects": [
      {"name": "M", "type": "model"},
      {"name": "R", "type": "chain", "parent": "M",
       "joints": [[0, 0, 0], [1, 0, 0], [2, 0.5, 0], [3, 0, 0]],
       "bones": [{"name": "B1"}, {"name": "B2"}, {"name": "B3"}], "effector": {"name": "E"}},
      {"name": "S", "type": "mesh", "parent": "M",
       "points": [[0.5, 1, 0], [1.5, 1, 0], [2.5, 1, 0], [3, 1, 1]],
       "envelopes": [
         {"deformers": ["M.B1", "M.B2"], "weights": [[100, 0], [50, 50], [0, 100], [25, 75]]},
         {"deformers": ["M.B2", "M.B3"], "weights": [[100, 0], [60, 40], [0, 100], [30, 70]]}]}
    ]
  })",
                                 "two-envelopes"),
                       "two-envelopes.json");
}

TEST(Tree, AMeshListsEveryEnvelopeNumberedFromOne) {
  BuildHostScene(TwoEnvelopes(), "two-envelopes.json");
  const std::string tree = RenderTree(false);
  EXPECT_NE(tree.find("    S  mesh, 4 points, envelope 1: M.B1 M.B2, envelope 2: M.B2 M.B3\n"),
            std::string::npos)
      << tree;
}

}  // namespace
}  // namespace orvane::runner
