// The runner's host type names are the SDK's, and they are what the host
// gives its objects.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {
namespace {

TEST(HostTypes, EachNameIsTheSdksConstant) {
  // The runner's names are narrow strings and the SDK's are wide, so each SDK constant is
  // converted to UTF-8 before the two are compared.
  const std::pair<const char*, const wchar_t*> names[] = {
      {kModelType, XSI::siModelType},        {kNullType, XSI::siNullPrimType},
      {kMeshType, XSI::siPolyMeshType},      {kChainRootType, XSI::siChainRootPrimType},
      {kBoneType, XSI::siChainBonePrimType}, {kEffectorType, XSI::siChainEffPrimType},
  };
  for (const auto& [ours, sdk] : names) {
    EXPECT_EQ(ours, host::ToUtf8(XSI::CString(sdk)));
  }
}

TEST(HostTypes, TheHostGivesItsObjectsTheseTypes) {
  // Starts from an empty scene, whatever an earlier test in the same process left behind.
  host::ResetScene();
  const XSI::CRef model = host::AddModel(host::SceneRoot(), "M");
  const XSI::CRef null = host::AddNull(model, "N");
  const XSI::CRef mesh =
      host::AddPolygonMesh(model, "S", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // One call makes three of the types: it returns the root, and the bones and the effector are
  // reached through it below. The model, null and mesh each take a call of their own.
  const XSI::CRef root = host::AddChain(model, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(host::TypeOf(model), kModelType);
  EXPECT_EQ(host::TypeOf(null), kNullType);
  EXPECT_EQ(host::TypeOf(mesh), kMeshType);
  EXPECT_EQ(host::TypeOf(root), kChainRootType);
  EXPECT_EQ(host::TypeOf(host::Bones(root).front()), kBoneType);
  EXPECT_EQ(host::TypeOf(host::Effector(root)), kEffectorType);
}

}  // namespace
}  // namespace orvane::runner
