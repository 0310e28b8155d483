// Shared test fixtures: a fresh stand-in host per test, the module loaded
// through the plug-in loader, named scene builders, and comparison helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/Host.h"

namespace orvane_test {

using Eigen::Vector3d;
using host::Pose;
using XSI::CRef;

// Every test starts from an empty scene and leaves one behind.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { host::ResetScene(); }
  void TearDown() override { host::ResetScene(); }
};

// The built Orvane module, loaded as the host loads it. Log and journal are
// cleared after loading, so that they hold only what a test does.
class ModuleTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  XSI::CStatus RunOrvane() { return plugin->Run("Orvane"); }
  std::unique_ptr<host::Plugin> plugin;
};

// Poses and points are compared with a stated tolerance; weights exactly.
::testing::AssertionResult PosesNear(const Pose& expected, const Pose& actual,
                                     double tolerance = 1e-9);
::testing::AssertionResult PointsNear(const std::vector<Vector3d>& expected,
                                      const std::vector<Vector3d>& actual, double tolerance);

// A chain of `bones` bones of length 2 along X, each bent 10 degrees up from
// the one before, under parent, root at `start`.
CRef MakeChain(const CRef& parent, int bones, const Vector3d& start = Vector3d::Zero(),
               const host::ChainOptions& options = {});
// Joint positions of MakeChain.
std::vector<Vector3d> ChainJoints(int bones, const Vector3d& start = Vector3d::Zero());

// A tube of rings x segments points along the X axis from x0 to x1, radius r.
CRef MakeTube(const CRef& parent, const std::string& name, double x0, double x1, int rings,
              int segments = 6, double radius = 0.5);

// Weights for points x deformers that differ per point and per deformer, so
// that a misplaced column shows; each point's weights sum to 100.
std::vector<double> DistinctWeights(size_t points, size_t deformers);

// The typical arm: R-B1-B2-B3-E along X deforming a tube with distinct,
// blended weights over all five elements.
//
//   Scene_Root
//   |- R --- B1 --- B2 --- B3      (E a child of B3's chain)
//   '- Skin (tube, enveloped to R, B1, B2, B3, E)
struct SkinnedArm {
  CRef root;
  std::vector<CRef> bones;
  CRef effector;
  CRef mesh;
  CRef envelope;
};
SkinnedArm MakeSkinnedArm(const CRef& parent = host::SceneRoot(), const std::string& prefix = "");

// Rotates each given element by degrees about Z at its own origin, in order,
// with the chains muted so that effectors follow. Returns nothing; used to
// bend old and new chains alike.
void Bend(const std::vector<CRef>& elements, double degrees);

// Everything of a scene that a split must keep or hand over, read through
// the control face: every object below the scene root in search order
// (depth first, children in order) with its full name, type, parent and
// global pose; every envelope of every mesh with its deformers, their bind
// poses and the weights; each mesh's deformed points; the selection.
struct SceneState {
  struct Object {
    std::string name;  // full name
    std::string type;
    std::string parent;  // full name
    Pose global;
  };
  struct Skin {
    std::string mesh;
    std::vector<std::string> deformers;
    std::vector<Pose> bindPoses;
    std::vector<double> weights;
  };
  std::vector<Object> objects;
  std::vector<Skin> skins;  // per mesh, its envelopes in order
  std::vector<std::pair<std::string, std::vector<Vector3d>>> deformed;
  std::vector<std::pair<std::string, bool>> selection;
  std::string filter;
};
SceneState CaptureScene();
// The entries of state whose full name (a skin's or deformed list's: its
// mesh's) starts with prefix; the selection and filter are kept whole.
SceneState OnlyNamed(const SceneState& state, const std::string& prefix);
// Equal element by element: names, types, parents, order, selection and
// weights exactly; poses and points within tolerance. The failure names the
// first difference.
::testing::AssertionResult ScenesEqual(const SceneState& expected, const SceneState& actual,
                                       double tolerance = 1e-9);

// SDK arrays as vectors and back, for comparing and building lists.
std::vector<CRef> ToVector(const XSI::CRefArray& array);
std::vector<double> ToVector(const XSI::CDoubleArray& array);
XSI::CRefArray ToArray(const std::vector<CRef>& refs);

// A rule's text as a test name: every character but letters and digits
// becomes '_'.
std::string CaseName(std::string rule);

// The end of a journal line of a pose, parameter or envelope call given the
// current time (the largest finite double) or the envelope time (0.0).
inline const std::string kAtCurrentTime = " at 1.7976931348623157e+308";
inline const std::string kAtEnvelopeTime = " at 0";

// Index of the first journal line containing text, or -1.
long JournalIndex(const std::string& text, long from = 0);
// Journal lines containing text.
std::vector<std::string> JournalLines(const std::string& text);
// All log messages, one per entry.
std::vector<std::string> LogMessages();

}  // namespace orvane_test
