// What a rig's round trip must keep, read from the host's current scene:
// the weighted joints with their nearest weighted ancestor, each mesh's
// normalised weights by joint name, and its skinned points at rest and as
// the scene stands.
#pragma once

#include <Eigen/Core>
#include <map>
#include <string>
#include <vector>

namespace orvane::runner {

struct RigFacts {
  // Every deformer with a weight above 0: its nearest such ancestor ("" for
  // none), an effector counting as the child of its chain's last bone.
  std::map<std::string, std::string> parents;
  // Per mesh: per point, weight (0..1) by deformer name, weights above 0 only.
  std::map<std::string, std::vector<std::map<std::string, double>>> weights;
  std::map<std::string, std::vector<Eigen::Vector3d>> points;  // deformed, at rest
  std::map<std::string, std::vector<Eigen::Vector3d>> posed;   // deformed, as the scene stood
  std::map<std::string, double> size;                          // bounding-box diagonals, at rest
};

// Reads the facts, then puts the scene at its bind pose (ResetActor) for
// the points at rest, and leaves it there.
RigFacts ReadRigFacts();

// GoogleTest checks that the points of again stand within 1e-6 of the
// mesh's size of the given points of source, mesh by mesh. When a mesh of
// again has fewer points (a file's face corners joined into vertices by
// the glTF writer), each point of source is compared with the nearest.
void ExpectSamePoints(const std::map<std::string, std::vector<Eigen::Vector3d>>& source,
                      const std::map<std::string, std::vector<Eigen::Vector3d>>& again,
                      const std::map<std::string, double>& size);

// GoogleTest checks that again keeps what source has: the same joints and
// parents, weights within 1e-7, points within 1e-6 of the mesh's size
// (with points matched as ExpectSamePoints matches them).
void ExpectSameRig(const RigFacts& source, const RigFacts& again);

}  // namespace orvane::runner
