// The one header through which the module sees the host SDK. A build
// against the real SDK replaces this file and nothing else.
#pragma once

#include <cfloat>

#include "xsi/Xsi.h"

namespace orvane {

// Pose and parameter calls read and write at the host's current time, which
// the SDK takes as the largest finite double; envelope reads pass 0.0.
inline constexpr double kCurrentTime = DBL_MAX;
inline constexpr double kEnvelopeTime = 0.0;

}  // namespace orvane
