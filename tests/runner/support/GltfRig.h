// Small skinned rigs written as glTF with tinygltf, for the importer's
// tests: joints with their poses, one mesh whose points each name their
// influences, and the bytes of the .glb file.
#pragma once

#include <tiny_gltf.h>

#include <Eigen/Geometry>
#include <string>
#include <utility>
#include <vector>

namespace orvane::runner {

struct RigNode {
  std::string name;
  int parent = -1;  // index in GltfRig::nodes, -1: a root
  Eigen::Vector3d translation = Eigen::Vector3d::Zero();
  Eigen::Vector3d scale = Eigen::Vector3d::Ones();
  Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
  bool inScene = true;  // a root left out of the scene's nodes: a bone that no node holds
};

struct GltfRig {
  std::vector<RigNode> nodes;
  std::vector<int> joints;  // the skin's joints, as node indices
  // Each joint's pose when the mesh was bound: empty for the nodes' own
  // poses; else replaces the node pose of the joints given (a posed file).
  std::vector<std::pair<int, Eigen::Affine3d>> bindOverride;
  std::vector<Eigen::Vector3d> points;  // of the skinned mesh, in the scene
  // Per point: (skin joint index, weight), as many as wanted (sets of four).
  std::vector<std::vector<std::pair<int, float>>> influences;
  std::string meshName = "Skin";
  int meshParent = -1;  // the node the mesh's node hangs under, -1: a root
  // The mesh node's own translation and, after it, the rest of its pose,
  // which glTF ignores for a skinned mesh (its points are skinned by the
  // joints alone).
  Eigen::Vector3d meshTranslation = Eigen::Vector3d::Zero();
  Eigen::Affine3d meshPose = Eigen::Affine3d::Identity();

  int Add(const std::string& name, int parent, const Eigen::Vector3d& translation);
  // Points along the joints, each with one full weight to its joint.
  void SkinEachJoint();
  // The global pose of node n, from the node poses.
  Eigen::Affine3d Global(int n) const;
  // Skin joint j's pose when the mesh was bound.
  Eigen::Affine3d Bind(size_t j) const;
  // The points as the node poses deform them from the bind poses (linear
  // blend skinning, weights normalised per point).
  std::vector<Eigen::Vector3d> PosedPoints() const;
  // The glTF model: the nodes, the skin and the mesh on a node of its own.
  tinygltf::Model Model() const;
  // The .glb file of Model().
  std::string Glb() const;

  // Makes a rig of the cases below: a named builder per case.
  // A -> B -> C, one unit apart along Y, each joint skinned
  // (SkinEachJoint): the smallest skinned chain.
  static GltfRig Line();
  // Armature (moved by (1, 2, 3), turned 90 degrees about X) -> Hip ->
  // Spine.001 -> Chest.001, Hip -> Leg.L -> Knee.L -> Foot.L, with the mesh
  // node under the armature at a pose of its own, and joint names holding
  // '.': a Blender glTF export of an armature object away from the origin.
  static GltfRig MovedArmature();
  // Hip -> Spine -> Chest -> Neck, Hip -> Leg -> Knee: a branch at the hip,
  // every joint skinned.
  static GltfRig Branch();
  // Branch() with a non-uniform scale (1.2, 0.8, 1.5) and a turn on Hip,
  // the top joint, at the bind pose as in the node poses.
  static GltfRig ScaledTopJoint();
  // Prop (an empty, moved and turned), Hip -> Leg -> Knee, Hip -> Spine ->
  // Chest -> Neck, Lamp (an empty): several top nodes, and a branch that
  // the file lists before the joints its chain continues with.
  static GltfRig TopNodesAndBranchFirst();
};

// Writes model to path with tinygltf: a .glb when path ends so, else a
// .gltf with its buffers embedded; false when it cannot be written.
bool WriteGltfModel(const tinygltf::Model& model, const std::string& path);

}  // namespace orvane::runner
