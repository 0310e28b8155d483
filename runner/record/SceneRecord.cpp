/*
 * Tests poses for NaN or infinity, and searches a record for any bindToPose still to be applied.
 */
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

const char* const kUnbuiltPose =
    "cannot save a record posed after binding: save the scene built from it";

bool Finite(const PoseValue& pose) { return pose.matrix().allFinite(); }

bool PosedAfterBinding(const SceneRecord& record) {
  for (const ObjectRecord& o : record.objects) {
    // The kind needs no test: a default chain has no bones and its effector's bindToPose is unset.
    if (o.bindToPose || o.chain.effector.bindToPose) return true;
    for (const ElementRecord& b : o.chain.bones) {
      if (b.bindToPose) return true;
    }
  }
  return false;
}

}  // namespace orvane::runner
