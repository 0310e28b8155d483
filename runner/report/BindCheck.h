// What the runner can see of a scene's bind poses before the split: the
// deformers that stand away from them, the meshes moved since they were
// enveloped, and the deformers bound at different poses by different meshes.
#pragma once

#include <string>
#include <vector>

#include "runner/report/PoseCompare.h"

namespace orvane::runner {

// A deformer bound at different poses by several envelopes, of one mesh or
// of several.
struct BindConflict {
  std::string deformer;
  std::vector<std::string> meshes;  // full names, each once, the first one's pose is the one kept
  // "Envelope 2 of Skin" ("Envelope of Skin" for a mesh's only one), each
  // envelope that binds it at a pose of its own, the kept one first.
  std::vector<std::string> envelopes;
};

struct BindState {
  // Deformers away from the bind pose "ResetActor" gives them, in scene
  // order. As the host's rule goes, that is the pose of the first mesh that
  // they deform in the scene's depth-first order, and of that mesh's
  // envelopes the first applied that lists them.
  std::vector<PoseOffset> away;
  // Meshes standing away from where one of their envelopes was applied (the
  // first such envelope's offset).
  std::vector<PoseOffset> movedMeshes;
  std::vector<BindConflict> conflicts;
};

// Inspects every envelope of every mesh of the host's scene, meshes in scene
// order and each mesh's envelopes in the order applied. Poses count as different when they differ
// by more than kPoseTolerance of their size (PosesDiffer). Reads only; linear in the envelopes'
// deformers.
BindState InspectBindPoses();

}  // namespace orvane::runner
