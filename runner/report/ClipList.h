// The clips of a scene as `orvane show` lists them.
#pragma once

#include <string>
#include <vector>

#include "runner/record/Clip.h"

namespace orvane::runner {

// "Clips: N" and one line per clip: its name, duration, channels and keys,
// then per target its keyed properties with their keys and interpolation
// ("    B2: rotation 268 LINEAR, translation 2 STEP"); "" when there is no
// clip. Linear in the channels.
std::string DescribeClips(const std::vector<ClipRecord>& clips);

}  // namespace orvane::runner
