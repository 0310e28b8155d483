/*
 * Builds the message prefixes for clips and channels, the longer one starting with the shorter,
 * and stops at the first channel that is malformed or aims at a name the scene lacks.
 */
#include "runner/record/ClipWhere.h"

#include <algorithm>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

std::string ClipWhere(const std::string& source, const std::string& clip) {
  return source + ": clip " + Quote(clip);
}

std::string ChannelWhere(const std::string& clipWhere, size_t index, const ChannelRecord& channel) {
  return clipWhere + ", channel " + std::to_string(index) + " (" + Quote(channel.target) + " " +
         PropertyName(channel.property) + ")";
}

void CheckClipTargets(const std::vector<ClipRecord>& clips,
                      const std::vector<std::string>& fullNames, const std::string& source) {
  for (const ClipRecord& clip : clips) {
    const std::string where = ClipWhere(source, clip.name);
    for (size_t i = 0; i < clip.channels.size(); ++i) {
      const ChannelRecord& channel = clip.channels[i];
      const std::string fault = ChannelFault(channel);
      if (!fault.empty()) Fail(ChannelWhere(where, i, channel), fault);
      // The search bisects, so an unsorted list could miss a name that is there and reject a good
      // clip. The fault test comes first, so a malformed channel is reported as such even when its
      // target is unknown too.
      if (!std::binary_search(fullNames.begin(), fullNames.end(), channel.target)) {
        Fail(ChannelWhere(where, i, channel), "no object or chain element has that full name");
      }
    }
  }
}

}  // namespace orvane::runner
