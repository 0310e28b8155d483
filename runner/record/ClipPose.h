// A hierarchy that clips animate, and its poses at a time of a clip: what
// the re-keying and the report's clip check evaluate.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "runner/record/Clip.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// One node of an animated hierarchy: its name as channels target it, its
// parent (an index below its own; -1: it stands in the scene) and its own
// pose relative to the parent when no channel keys it.
struct MotionNode {
  std::string name;
  int parent = -1;
  PoseValue rest = PoseValue::Identity();
};

// Where each node's channels are in one clip: per node and property (in
// the order of ClipProperty) the index in the clip's channels, -1 for none.
using NodeChannels = std::vector<std::array<int, 3>>;

// The channels of clip on nodes, found by target name. Channels whose
// target no node has are listed in unknown (their indices); a second
// channel of one node and property is listed in repeated.
NodeChannels FindNodeChannels(const ClipRecord& clip, const std::vector<MotionNode>& nodes,
                              const std::map<std::string, int>& byName,
                              std::vector<size_t>* unknown, std::vector<size_t>* repeated);

// True when node has a channel in the clip.
inline bool Animated(const NodeChannels& on, int node) {
  return node >= 0 && (on[node][0] >= 0 || on[node][1] >= 0 || on[node][2] >= 0);
}

// The local pose of node at time t: its rest pose with each keyed
// property replaced by the channel's value (rest split by SplitPose).
PoseValue LocalAt(const std::vector<MotionNode>& nodes, const ClipRecord& clip,
                  const NodeChannels& on, int node, double t);

// Every node's global pose at time t, parents first. Linear in the nodes
// (logarithmic per channel in its keys).
std::vector<PoseValue> GlobalsAt(const std::vector<MotionNode>& nodes, const ClipRecord& clip,
                                 const NodeChannels& on, double t);

// The times a clip is checked at: every key time of every channel, and
// between the first and the last of them `between` evenly spaced times,
// sorted, each once. A clip with a single time gives it alone.
std::vector<double> CheckTimes(const ClipRecord& clip, size_t between);

}  // namespace orvane::runner
