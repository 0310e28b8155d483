// Re-keying clips from one hierarchy onto another whose nodes follow the
// first's: each target stands at a node's global pose times a constant
// offset, under a parent of its own. Exact where it can be, baked where
// it cannot, with the bake's stray measured.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/record/ClipPose.h"

namespace orvane::runner {

// A node of the new hierarchy.
struct MotionTarget {
  std::string name;  // the target of its re-keyed channels
  int driver = -1;   // the source node it follows; -1: it stands still in the scene
  // Its global pose is the driver's global pose times offset at every
  // time (offset alone without a driver).
  PoseValue offset = PoseValue::Identity();
  int parent = -1;  // index in the targets; -1: the scene
  // Its local pose as it stands in the scene (global without a parent),
  // when known: a target whose path holds no animated node but whose pose
  // in the clip differs from this one gets a single held key of that pose.
  std::optional<PoseValue> standing;
};

// A target whose channels had to be sampled: its new parent's path moves
// in the clip, or its motion is not a keyed property of one source node
// seen through constant poses.
struct BakedTarget {
  std::string clip, target;
  size_t keys = 0;  // the union of the key times of the nodes it depends on
  // The largest difference of any coefficient of its local pose between
  // the baked keys' interpolation and the exact motion, sampled between
  // every two keys.
  double stray = 0.0;
};

struct RekeyedClips {
  std::vector<ClipRecord> clips;  // one per clip given, same names and durations
  std::vector<BakedTarget> baked;
};

// Re-keys every clip onto targets. A target's local pose at time t is its
// parent's global pose inverted times its own; when at most one node on
// the path between the two drivers is animated, that node is on the
// target's side, the constant poses around it have uniform scale and the
// target's offset keeps its origin on its driver's (or the node keys only
// translation), each of the node's keyed properties is carried key by key
// at the same times and in the same interpolation: translations through
// an affine map, rotations q' = a q b (which keeps slerp and the shorter
// arc), scales times a constant. Otherwise the target's translation,
// rotation and scale are sampled exactly at the union of the key times of
// the animated nodes on the path (STEP when all of them step, else
// LINEAR) and listed in baked. A target whose path holds no animated node
// gets no channel, unless its standing pose differs from its constant pose
// in the clip: then one STEP key at time 0 of that pose (not in baked). Channels on names no node
// has are left out (the caller checks them first). nodes must list parents before children. Linear
// in the targets times their path lengths times the keys on the path.
RekeyedClips RekeyClips(const std::vector<ClipRecord>& clips, const std::vector<MotionNode>& nodes,
                        const std::vector<MotionTarget>& targets);

}  // namespace orvane::runner
