// The import rules of docs/rig-import.md: a raw rig (RawRig.h) as a scene
// record, whatever format it was read from.
#pragma once

#include "runner/formats/rig/ImportReport.h"
#include "runner/formats/rig/RawRig.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A rig file's own data beside the scene made of it, for checking the
// scene against the file (runner/report/ImportCheck.h).
struct RigSource {
  RawRig raw;
  // Per mesh of raw, the full name of the mesh object made of it; "" none.
  std::vector<std::string> meshObjects;
};

// A rig file as a scene and what the import did.
struct RigImport {
  SceneRecord record;
  ImportReport report;
  RigSource source;  // raw is moved in by the reader (ImportRig); meshObjects by the rules
};

// Applies the import rules to raw, in the order docs/rig-import.md lists
// them. The record holds every non-joint node as a null, the skeleton as
// chains at its bind pose, each mesh with its points in its own space and,
// when skinned, one envelope whose weights sum to 100 per point; no
// selection. When the file is saved posed, every object placed from the
// bind pose also has its motion to the file's pose (bindToPose), so that
// the built scene stands as the file does with its envelopes bound at the
// bind pose. Names are the host's (host::NameTable): the file's first, in
// node order, then the ones the rules make. Throws InputError
// "source: <what>" when no mesh is skinned to bones, when a bone's name is
// held by several nodes, when a joint has a non-uniform scale relative to
// its parent joint, when a number is not finite, or when a weight is
// negative, not finite or for a point its mesh lacks ("mesh M, point P,
// joint J: ..."). Not constant time: linear in the nodes, bones and
// weights, and in the points times their mesh's deformers (the dense
// weights and the nearest deformer of a point without weight); no
// recursion deeper than a constant.
RigImport ApplyRigRules(const RawRig& raw);

}  // namespace orvane::runner
