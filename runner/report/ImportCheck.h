// The import's own check: the host's deformation of the scene built from a
// rig file against an independent skinning of the file's data, at rest and
// in the test pose given to the file's joints by name, so that a fault of
// the import (a bind rule that ignores a transform, an element that does
// not turn with its joint) shows, where the split's checks compare the
// scene only with itself.
#pragma once

#include <string>
#include <vector>

#include "runner/formats/rig/RigRules.h"

namespace orvane::runner {

// One skinned mesh of the file in one pose, as the host deforms it against
// the file.
struct ImportMeshResult {
  std::string mesh;          // the host's full name of its object
  bool posed = false;        // in the test pose; else as the scene stands
  size_t points = 0;         // compared: those with a weight in the file
  double size = 0.0;         // of the file's deformed points (bounding-box diagonal)
  double limit = 0.0;        // the largest move allowed
  double largestMove = 0.0;  // between the host's point and the file's
  size_t worstPoint = 0;     // where it is
  std::string joint;         // the file's joint of the largest weight there
  bool failed = false;       // largestMove > limit
};

// Skins each mesh of source.raw as the file means it and compares it with
// the host's deformed points of the mesh object made of it
// (host::DeformedPoints) in the host's current scene, which must be the one
// built from the file: first as it stands, then in the test pose. A point is
// the sum of its weights, divided by their total, times its joint's node
// global in the file times the bone's offset matrix; for a Collada skin
// whose bind-shape matrix S the reader found, the offset is taken apart
// into the inverse bind matrix (offset x S^-1, as assimp folds them) and
// the bind shape stands at S in the space of the parent of its mesh's node
// (below the file's top node, which holds assimp's unit and axis). The test
// pose turns, parents first, each node of the file whose name (file's or
// host's, through file) a bone of the host holds, by the report's test
// rotation (kTestPoseBendDegrees about Z, then kTestPoseTwistDegrees about
// Y) about world axes at its place, carrying what hangs below it; the host
// takes it as each such bone's own turn, and every other object
// (effectors, nulls, the chain roots and branch bones the import made)
// goes with its parent, as the host's kinematics carry it (no chain is
// muted: a muted chain would hold its effector at its last bone's tip,
// which in a file saved posed stands off the leaf joint by float32 noise).
// The host's scene is given back as it stood (its local poses). A point without
// weight, or weighted to a bone that no node holds, is left out.
// tolerance is a fraction of each mesh's size. Every mesh in mesh order as
// the scene stands, then every mesh in the test pose; linear in the nodes,
// objects, points and weights.
std::vector<ImportMeshResult> CheckImport(const RigSource& source, const SourceFileRecord& file,
                                          double tolerance);

// "FAIL: import: Skin: ..." or "import check: Skin: ..." lines, one per
// mesh and pose ("Skin in the test pose: ...").
std::string DescribeImportCheck(const std::vector<ImportMeshResult>& meshes);

}  // namespace orvane::runner
