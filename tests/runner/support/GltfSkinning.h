// glTF 2.0's own skinning formula, evaluated in double precision
// on a file read back with tinygltf, for tests that judge a written file by
// the format's definition and not by Orvane's code: node globals from each
// node's matrix or translation, rotation and scale, parents first; each
// skinned point is the sum over its influences of weight x joint global x
// inverse bind matrix x point (the skinned mesh node's own transform is
// ignored, as glTF skins).
#pragma once

#include <Eigen/Geometry>
#include <map>
#include <string>
#include <vector>

namespace orvane::runner {

// A pose given to a file's joints by name: each named node turns by its
// rotation (about world axes) about where it stands at rest, carrying what
// hangs below it; the turns compose from the top down. It depends only on
// the nodes' names, places and parents, so that two files with the same
// skeleton in other local frames take the same pose.
using JointTurns = std::map<std::string, Eigen::Matrix3d>;

struct GltfNodeFacts {
  std::string name;
  std::string parent;  // the parent's name; "" for a root
  bool skinned = false;
  bool joint = false;  // a joint of a skin
};

struct GltfSkinnedFile {
  std::vector<GltfNodeFacts> nodes;  // in the file's order
  // Per skinned mesh (its node's name): its points skinned, in order.
  std::map<std::string, std::vector<Eigen::Vector3d>> points;
  // Per joint (its node's name), the sum of its weights over every point.
  std::map<std::string, double> weights;
};

// Reads path (.glb or .gltf) and skins it in the pose turns. Throws
// std::runtime_error when tinygltf cannot read it.
GltfSkinnedFile SkinGltfFile(const std::string& path, const JointTurns& turns = {});

// The diagonal of the points' bounding box.
double SizeOf(const std::vector<Eigen::Vector3d>& points);

}  // namespace orvane::runner
