// The counters behind host::GetWeightTraffic (control face): the time spent
// inside the SDK calls that move envelope weights, and the bytes they copy.
#pragma once

#include <chrono>
#include <cstddef>

namespace host::detail {

// Adds the time from its construction to its destruction to the host's own
// time, when counting is on.
class HostCallTimer {
 public:
  HostCallTimer();
  ~HostCallTimer();
  HostCallTimer(const HostCallTimer&) = delete;
  HostCallTimer& operator=(const HostCallTimer&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
  bool on_;
};

// Weights copied out of an envelope (GetArray) or into one (PutArray).
void CountWeightsRead(std::size_t bytes);
void CountWeightsWritten(std::size_t bytes);
// A weight array the host made for an envelope it applied.
void CountEnvelopeWeightsMade(std::size_t bytes);

}  // namespace host::detail
