// The generated inputs of the runner's benchmarks, written into a scratch
// folder: a character as a .glb, the cost pairs' rig files and scene files.
// Each writer returns nothing and throws std::runtime_error when the file
// cannot be written.
#pragma once

#include <string>

namespace bench {

// A character of 5 skinned meshes of points / 5 points each (tubes of
// rings of 16 points, joined by triangles) and 201 joints: a root with 5
// limbs of 40 joints. Mesh k is skinned to the root and limb k (41 joints,
// so 41 deformers per envelope), 4 influences a point over neighbouring
// joints. Limb k's joints are named "L<k>_<j>" (j from 1 at the root).
// Time and memory linear in points.
void WriteCharacterGlb(const std::string& path, size_t points);

// A star: a root "Hub" with joints children "J<i>" around it, and a mesh
// of 9 points skinned to all of them (each point to one joint).
void WriteStarGlb(const std::string& path, size_t joints);

// A line of joints "J<i>" and a mesh of as many points, skinned to all of
// them, of which only the first three points have a weight.
void WriteUnweightedGlb(const std::string& path, size_t points);

// A scene file of nulls "N<i>" under the scene root.
void WriteNullsJson(const std::string& path, size_t nulls);

// A scene file of one chain "R" of the given joints (bones "B1"...).
void WriteChainJson(const std::string& path, size_t joints);

}  // namespace bench
