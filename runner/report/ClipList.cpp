/*
 * Formats clips as indented text, one block per clip, with the channels regrouped by target
 * because a clip may list one target's channels apart from each other.
 */
#include "runner/report/ClipList.h"

#include <map>
#include <sstream>
#include <utility>

#include "runner/common/MessageText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

std::string DescribeClips(const std::vector<ClipRecord>& clips) {
  if (clips.empty()) return "";
  std::ostringstream out;
  out << "Clips: " << clips.size() << "\n";
  for (const ClipRecord& clip : clips) {
    size_t keys = 0;
    for (const ChannelRecord& c : clip.channels) keys += c.times.size();
    out << "  " << Quote(clip.name) << ": " << clip.duration << " s, " << clip.channels.size()
        << " channels, " << keys << " keys\n";
    // Channels of one target together, in the order of their first.
    std::map<std::string, size_t> slot;
    // The vector keeps targets in order of first appearance, which the map alone would sort by
    // name. The channel pointers lead into clips, which is not changed here.
    std::vector<std::pair<std::string, std::vector<const ChannelRecord*>>> groups;
    for (const ChannelRecord& c : clip.channels) {
      // groups.size() is the place a new group will take. Channels on B2, A, B2 give B2 slot 0 and
      // A slot 1, and the third joins group 0.
      auto [it, added] = slot.emplace(c.target, groups.size());
      if (added) groups.emplace_back(c.target, std::vector<const ChannelRecord*>{});
      groups[it->second].second.push_back(&c);
    }
    for (const auto& [target, channels] : groups) {
      out << "    " << target << ":";
      const char* comma = " ";
      for (const ChannelRecord* c : channels) {
        out << comma << PropertyName(c->property) << " " << c->times.size() << " "
            << InterpolationName(c->interpolation);
        comma = ", ";
      }
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace orvane::runner
