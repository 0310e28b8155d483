// What the report and the picture need to know of a scene, captured before
// and after the split: the tree, the chains, the enveloped meshes with their
// weights and deformed points.
#pragma once

#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "runner/report/CapturedWeights.h"

namespace orvane::runner {

// A chain as it stands: its elements' full names and global positions.
struct ChainCapture {
  std::string root;  // full names
  std::string effector;
  std::vector<std::string> bones;
  Eigen::Vector3d rootAt = Eigen::Vector3d::Zero();
  Eigen::Vector3d effectorAt = Eigen::Vector3d::Zero();
  std::vector<Eigen::Vector3d> boneStarts, boneTips;
};

// A null and where it stands.
struct NullCapture {
  std::string name;  // full name
  Eigen::Vector3d at = Eigen::Vector3d::Zero();
};

using CapturedPose = Eigen::Transform<double, 3, Eigen::Affine>;

// One deformer of a mesh's envelope: where it hangs and stands.
struct DeformerCapture {
  std::string type;                    // the host's type name ("bone", "eff", "null", ...)
  std::string parent;                  // full name
  std::vector<std::string> ancestors;  // full names, the parent first, up to the scene root
  // The nearest effector at or above the deformer ("" when none), its
  // parent's full name, and whether that is its chain's last bone.
  std::string carrier, carrierParent;
  bool carrierUnderLastBone = false;
  CapturedPose rest = CapturedPose::Identity();   // global, as the scene stands
  CapturedPose posed = CapturedPose::Identity();  // global, in the test pose
};

// One envelope of a mesh: its deformers and weights.
struct EnvelopeCapture {
  std::vector<std::string> deformers;           // full names
  std::vector<std::string> deformerChains;      // the chain root of each, "" for other objects
  std::vector<DeformerCapture> deformerStates;  // one per deformer
  CapturedWeights weights;
};

// A mesh with its envelopes and its deformed points.
struct MeshCapture {
  std::string name;  // full name
  size_t points = 0;
  std::vector<EnvelopeCapture> envelopes;  // in the order of application; empty: none
  // As the host deforms the mesh by its envelopes.
  std::vector<Eigen::Vector3d> rest;   // deformed points as the scene stands
  std::vector<Eigen::Vector3d> posed;  // deformed points in the test pose
  // Diagonal of the rest points' bounding box, and no less than
  // kMeshSizeFloor of the diagonal of its deformers' places: the size the
  // move limits are fractions of.
  double size = 0.0;
  // The nearest object above the mesh that is one of its own deformers
  // (full name), "" when none: the mesh then moves with it as well as by
  // its envelope.
  std::string underOwnDeformer;
};

// A mesh whose points nearly coincide is judged as if it were this fraction
// of its skeleton's size, so that its move limit does not vanish.
inline constexpr double kMeshSizeFloor = 1e-3;

// Everything the report and the picture show of one scene.
struct SceneCapture {
  std::string tree;  // RenderTree(true)
  std::vector<ChainCapture> chains;
  std::vector<NullCapture> nulls;
  std::vector<MeshCapture> meshes;
};

// Captures the host's current scene: everything but the posed points.
SceneCapture Capture();

// Puts the host's scene in the test pose (ApplyTestPose) and records each
// mesh's deformed points and its deformers' global poses in it. The scene
// stays posed.
void CapturePosed(SceneCapture& capture);

}  // namespace orvane::runner
