// Small Collada rigs written as text by the tests, and Collada's skinning of
// them evaluated in double precision by the tests' own code, to judge a
// file written from them by the format's definition and not by Orvane's
// code. A skin's point v is placed by the skin's bind-shape matrix (BSM) in
// the space of the node that instances the skin, that is its parent's, the
// bind shape taking the place of the node's own matrix (as Blender reads
// and writes a skinned mesh), and skinned by each joint's world matrix (JW)
// times its inverse bind matrix (IBM): sum of weight x JW x IBM x P x BSM x
// v, P the parent's world matrix. The asset's unit and up axis then take
// the result to metres with Y up, as glTF holds it.
#pragma once

#include <Eigen/Geometry>
#include <string>
#include <utility>
#include <vector>

#include "tests/runner/support/GltfSkinning.h"

namespace orvane::runner {

struct ColladaNode {
  std::string name;  // also its id and sid
  int parent = -1;   // index in ColladaRig::nodes, before this one; -1: the visual scene
  Eigen::Affine3d local = Eigen::Affine3d::Identity();
  bool joint = false;
};

struct ColladaRig {
  std::vector<ColladaNode> nodes;  // parents first
  int meshNode = -1;               // the node that instances the skin
  Eigen::Affine3d bindShape = Eigen::Affine3d::Identity();
  std::vector<std::string> joints;  // the skin's joints, by name; bound where they stand
  std::vector<Eigen::Vector3d> points;
  std::vector<std::vector<int>> triangles;
  std::vector<std::vector<std::pair<int, double>>> weights;  // per point: (joint, weight)
  double metres = 1.0;                                       // <unit meter>
  bool zUp = true;                                           // else Y_UP

  // The document, every matrix in full precision.
  std::string Text() const;
  // The skinned points in metres, Y up, in the pose turns (by node name,
  // about world axes at each node's place at rest, as SkinGltfFile takes
  // them).
  std::vector<Eigen::Vector3d> Skin(const JointTurns& turns = {}) const;
};

}  // namespace orvane::runner
