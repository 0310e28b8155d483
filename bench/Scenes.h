// The benchmark scenes, built through the stand-in's control face, and the
// checks that a split really happened.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "control/Host.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The module, loaded once, on the first call (host::Plugin on
// ORVANE_MODULE_PATH).
host::Plugin& Module();

// Loads the module if it is not yet, then host::ResetScene(), then the
// journal switched off (a new scene starts with it on).
void FreshScene();

// Runs the command once; returns its status and the wall time of
// Plugin::Run alone, in seconds.
struct Timed {
  XSI::CStatus status;
  double seconds = 0.0;
};
Timed RunOrvane();

// A chain of `bones` bones (bones + 1 joints) along +X from origin, joints
// 1 apart in X, alternately 0.2 above and below the axis in Y; default names.
struct Chain {
  XSI::CRef root;
  std::vector<XSI::CRef> bones;
  XSI::CRef effector;
  // The root, then the bones: the deformers of the meshes bound to it.
  std::vector<XSI::CRef> Deformers() const;
};
Chain AddChain(const XSI::CRef& parent, int bones, const Eigen::Vector3d& origin);

// A tube of `points` points (a multiple of 16: rings of 16, radius 0.5)
// along the chain that AddChain builds with deformers - 1 bones from the
// same origin, joined by quads; its weights (points x deformers,
// element-major, percentages summing to 100) blend each point over three
// neighbouring deformers along the chain, with shares that differ from point
// to point.
struct MeshInput {
  std::vector<Eigen::Vector3d> points;
  std::vector<std::vector<long>> polygons;
  std::vector<double> weights;
  int deformers = 0;
};
MeshInput MakeTube(long points, int deformers, const Eigen::Vector3d& origin);

// Adds the mesh under the scene root and envelopes it with the given weights.
XSI::CRef AddEnvelopedMesh(const MeshInput& mesh, const std::vector<XSI::CRef>& deformers);

// "" when the log holds no warning or error, else the first such message.
std::string FirstLoggedError();

// "" when the mesh has one envelope whose deformers are `expected` in number
// and whose weights are `recorded` (points x recordedDeformers) in the first
// recordedDeformers columns and 0 in the others; else what differs. Checks
// every weight when `allWeights`, else every 997th point.
std::string CheckCarriedWeights(const XSI::CRef& mesh, const std::vector<double>& recorded,
                                int recordedDeformers, size_t expected, bool allWeights);

// The number of chains in the nest that splitting a chain at every bone
// leaves: from the chain root named rootName, each next chain is the chain
// root among the children of the previous chain's effector. Fails (returns
// -1) when a chain has other than one bone.
long CountSingleBoneChains(const std::string& rootName);

}  // namespace bench
