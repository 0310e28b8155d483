/*
 * Builds the limits on the first call and returns that same object by reference, so a change
 * reaches later readers.
 */
#include "runner/common/Limits.h"

namespace orvane::runner {

RunnerLimits& Limits() {
  static RunnerLimits limits;
  return limits;
}

}  // namespace orvane::runner
