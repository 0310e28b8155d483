// The import's own check: the host's deformation of the scene built from a
// rig file against an independent skinning of the file's data, so that a
// fault of the import (a bind rule that ignores a transform) shows, where
// the split's checks compare the scene only with itself.
#pragma once

#include <string>
#include <vector>

#include "runner/formats/rig/RigRules.h"

namespace orvane::runner {

// One skinned mesh of the file, as the host deforms it against the file.
struct ImportMeshResult {
  std::string mesh;          // the host's full name of its object
  size_t points = 0;         // compared: those with a weight in the file
  double size = 0.0;         // of the file's deformed points (bounding-box diagonal)
  double limit = 0.0;        // the largest move allowed
  double largestMove = 0.0;  // between the host's point and the file's
  size_t worstPoint = 0;     // where it is
  std::string joint;         // the file's joint of the largest weight there
  bool failed = false;       // largestMove > limit
};

// Skins each mesh of source.raw as the file means it (each point the sum of
// its weights, divided by their total, times its joint's node global in the
// file times the bone's offset matrix), and compares it with the host's
// deformed points of the mesh object made of it (host::DeformedPoints) in
// the host's current scene, which must be the one built from the file, as
// it stands. A point without weight, or weighted to a bone that no node
// holds, is left out. tolerance is a fraction of each mesh's size. In mesh
// order; linear in the nodes, points and weights.
std::vector<ImportMeshResult> CheckImport(const RigSource& source, double tolerance);

// "FAIL: import: Skin: ..." or "import check: Skin: ..." lines, one per mesh.
std::string DescribeImportCheck(const std::vector<ImportMeshResult>& meshes);

}  // namespace orvane::runner
