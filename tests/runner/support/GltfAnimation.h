// The glTF 2.0 definition of animation and skinning, evaluated in double
// precision on a file read back with tinygltf: the tests' oracle for every
// written clip, written from the format's own text and not from the
// runner's code.
#pragma once

#include <tiny_gltf.h>

#include <Eigen/Geometry>
#include <map>
#include <string>
#include <vector>

namespace orvane::runner {

struct GltfFile {
  tinygltf::Model model;
  std::vector<int> parent;  // per node, -1 for a root
};

// The file at path (.glb or .gltf); fails the test when it does not load.
GltfFile ReadGltfFile(const std::string& path);

// The index of the animation named name, or -1.
int AnimationNamed(const GltfFile& file, const std::string& name);

// Every key time of the animation's samplers, sorted, each once.
std::vector<double> AnimationKeyTimes(const GltfFile& file, int animation);

// The key times and `between` evenly spaced times between the first and the
// last, sorted.
std::vector<double> TimesToCheck(const std::vector<double>& keys, size_t between);

// Every node's global transform at time t of the animation (-1: none), as
// glTF animates nodes: each channel's sampler interpolated (LINEAR with
// spherical linear interpolation of rotations, STEP, CUBICSPLINE Hermite
// splines), clamped to its first and last keys; other properties from the
// node.
std::vector<Eigen::Affine3d> NodeGlobalsAt(const GltfFile& file, int animation, double t);

// The node named name, or -1.
int NodeNamed(const GltfFile& file, const std::string& name);

// The skinned points of the first skinned mesh, by glTF's skinning
// formula: sum of weight x joint global x inverse bind matrix.
std::vector<Eigen::Vector3d> SkinnedPointsAt(const GltfFile& file, int animation, double t);

// Each joint's matrix of the first skin at time t, as glTF defines it
// (joint global x inverse bind matrix), by the joint node's name.
std::map<std::string, Eigen::Affine3d> JointMatricesAt(const GltfFile& file, int animation,
                                                       double t);

}  // namespace orvane::runner
