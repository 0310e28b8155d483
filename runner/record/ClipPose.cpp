/*
 * Finds which channels of a clip move which nodes, and evaluates the hierarchy's poses from that
 * table. FindNodeChannels comes first; LocalAt and GlobalsAt take its result and must get the same
 * clip and nodes, because it holds bare indices into both. CheckTimes stands apart and gathers the
 * times worth evaluating.
 */
#include "runner/record/ClipPose.h"

#include <algorithm>

namespace orvane::runner {

NodeChannels FindNodeChannels(const ClipRecord& clip, const std::vector<MotionNode>& nodes,
                              const std::map<std::string, int>& byName,
                              std::vector<size_t>* unknown, std::vector<size_t>* repeated) {
  NodeChannels on(nodes.size(), {-1, -1, -1});
  for (size_t c = 0; c < clip.channels.size(); ++c) {
    const ChannelRecord& channel = clip.channels[c];
    auto it = byName.find(channel.target);
    if (it == byName.end()) {
      if (unknown) unknown->push_back(c);
      continue;
    }
    // The slot number is the enumerator's value, so LocalAt's 0, 1 and 2 depend on the order of
    // ClipProperty.
    int& slot = on[it->second][static_cast<int>(channel.property)];
    // The first channel of a node and property wins; later ones are reported, if asked for, and
    // have no effect on the pose.
    if (slot >= 0) {
      if (repeated) repeated->push_back(c);
      continue;
    }
    slot = static_cast<int>(c);
  }
  return on;
}

PoseValue LocalAt(const std::vector<MotionNode>& nodes, const ClipRecord& clip,
                  const NodeChannels& on, int node, double t) {
  // Returned whole, without a split and join, so a rest pose with shear keeps it while no channel
  // keys the node.
  if (!Animated(on, node)) return nodes[node].rest;
  PoseParts parts = SplitPose(nodes[node].rest);
  double v[4];
  if (on[node][0] >= 0) {
    // Needs a channel with at least one key, as SampleChannel writes nothing to v otherwise.
    SampleChannel(clip.channels[on[node][0]], t, v);
    parts.translation = Eigen::Vector3d(v[0], v[1], v[2]);
  }
  if (on[node][1] >= 0) {
    SampleChannel(clip.channels[on[node][1]], t, v);
    // Eigen's constructor takes w first, while channels store it last.
    parts.rotation = Eigen::Quaterniond(v[3], v[0], v[1], v[2]);
  }
  if (on[node][2] >= 0) {
    SampleChannel(clip.channels[on[node][2]], t, v);
    parts.scale = Eigen::Vector3d(v[0], v[1], v[2]);
  }
  return JoinPose(parts);
}

std::vector<PoseValue> GlobalsAt(const std::vector<MotionNode>& nodes, const ClipRecord& clip,
                                 const NodeChannels& on, double t) {
  std::vector<PoseValue> globals(nodes.size(), PoseValue::Identity());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const PoseValue local = LocalAt(nodes, clip, on, static_cast<int>(i), t);
    const int parent = nodes[i].parent;
    // Parents must come before their children in nodes, or globals[parent] would still be the
    // identity.
    globals[i] = parent < 0 ? local : globals[parent] * local;
  }
  return globals;
}

std::vector<double> CheckTimes(const ClipRecord& clip, size_t between) {
  std::vector<double> times;
  for (const ChannelRecord& channel : clip.channels) {
    times.insert(times.end(), channel.times.begin(), channel.times.end());
  }
  std::sort(times.begin(), times.end());
  // unique drops only neighbouring duplicates, hence the sort before it.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.size() < 2) return times;
  const double first = times.front(), last = times.back();
  for (size_t i = 1; i <= between; ++i) {
    // Dividing by between + 1 leaves out both ends: keys at 0 and 2 with between = 3 add 0.5, 1
    // and 1.5.
    times.push_back(first +
                    (last - first) * static_cast<double>(i) / static_cast<double>(between + 1));
  }
  // The added times stand at the end and may coincide with keys, so the list is sorted and thinned
  // again.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

}  // namespace orvane::runner
