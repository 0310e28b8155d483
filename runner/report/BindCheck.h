// What the runner can see of a scene's bind poses before the split: the
// deformers that stand away from them, the meshes moved since they were
// enveloped, and the deformers bound at different poses by different meshes.
#pragma once

#include <string>
#include <vector>

namespace orvane::runner {

// How far an object stands from a recorded pose.
struct PoseOffset {
  std::string name;       // full name
  double distance = 0.0;  // between the origins
  double degrees = 0.0;   // of the rotation between the two
};

// A deformer bound at different poses by the first envelopes of meshes.
struct BindConflict {
  std::string deformer;
  std::vector<std::string> meshes;  // full names, the first one's pose is the one kept
};

struct BindState {
  // Deformers away from the bind pose "ResetActor" gives them (the first
  // enveloped mesh's that lists them), in scene order.
  std::vector<PoseOffset> away;
  // Meshes standing away from where their first envelope was applied.
  std::vector<PoseOffset> movedMeshes;
  std::vector<BindConflict> conflicts;
};

// Inspects the first envelope of every mesh of the host's scene, in scene
// order. Poses count as different when they differ by more than 1e-9 of
// their size. Reads only; linear in the envelopes' deformers.
BindState InspectBindPoses();

// "B1 (2.5 away, turned 30 degrees)".
std::string DescribeOffset(const PoseOffset& offset);

}  // namespace orvane::runner
