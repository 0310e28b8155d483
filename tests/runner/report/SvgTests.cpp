// The picture: a point takes the colour of its heaviest deformer's chain,
// over all of its mesh's envelopes.
#include <gtest/gtest.h>

#include "runner/report/Svg.h"

namespace orvane::runner {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Svg, APointTakesItsHeaviestDeformersColourOverAllEnvelopes) {
  // One point, 40 on a null in the first envelope and 60 on a bone of chain
  // M.R in the second: it takes the chain's colour, the first one given.
  SceneCapture scene;
  ChainCapture& chain = scene.chains.emplace_back();
  chain.root = "M.R";
  chain.effector = "M.E";
  chain.bones = {"M.B1"};
  chain.boneStarts = {Eigen::Vector3d::Zero()};
  chain.boneTips = {Eigen::Vector3d::UnitX()};
  chain.effectorAt = Eigen::Vector3d::UnitX();
  MeshCapture& mesh = scene.meshes.emplace_back();
  mesh.name = "M.S";
  mesh.points = 1;
  mesh.rest = {Eigen::Vector3d(0.5, 1, 0)};
  mesh.envelopes.resize(2);
  mesh.envelopes[0].deformers = {"M.N"};
  mesh.envelopes[0].deformerChains = {""};
  mesh.envelopes[0].weights = CapturedWeights({40}, 1);
  mesh.envelopes[1].deformers = {"M.B1"};
  mesh.envelopes[1].deformerChains = {"M.R"};
  mesh.envelopes[1].weights = CapturedWeights({60}, 1);
  const std::string point = "r=\"2.2\" fill=\"";
  EXPECT_TRUE(Has(RenderSvg(scene, scene), point + "#1f77b4\""));
  // With its first envelope alone it is grey, the colour of no chain.
  mesh.envelopes.resize(1);
  const std::string one = RenderSvg(scene, scene);
  EXPECT_TRUE(Has(one, point + "#9a9a9a\""));
  EXPECT_FALSE(Has(one, point + "#1f77b4\""));
}
}  // namespace
}  // namespace orvane::runner
