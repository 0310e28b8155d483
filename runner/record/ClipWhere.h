// How messages name a clip and its channels.
#pragma once

#include <string>

#include "runner/record/Clip.h"

namespace orvane::runner {

// "SOURCE: clip \"NAME\"".
std::string ClipWhere(const std::string& source, const std::string& clip);
// "<clipWhere>, channel I (\"TARGET\" PROPERTY)".
std::string ChannelWhere(const std::string& clipWhere, size_t index, const ChannelRecord& channel);

// Throws InputError naming the file, the clip and the channel for the first
// channel of clips whose target is no object or chain element of fullNames
// (sorted), and for a clip whose channels hold a fault (ChannelFault).
// Linear in the channels, logarithmic in the names.
void CheckClipTargets(const std::vector<ClipRecord>& clips,
                      const std::vector<std::string>& fullNames, const std::string& source);

}  // namespace orvane::runner
