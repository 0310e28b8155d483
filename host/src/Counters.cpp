/*
 * Tallies the weight arrays read, written and made, and the seconds spent in timed host calls.
 * CountWeightTraffic opens a run by clearing the shared totals, and the counting functions and
 * timers add to them until it is switched off. The totals stay readable after that, up to the next
 * start.
 */
#include "Counters.h"

#include <atomic>

#include "control/Host.h"

namespace host {
namespace {

std::atomic<bool> counting{false};
WeightTraffic traffic;  // written only while counting, from one thread
std::size_t large = 0;

}  // namespace

void CountWeightTraffic(bool on, std::size_t largeBytes) {
  if (on) {
    traffic = WeightTraffic();
    large = largeBytes;
  }
  counting.store(on, std::memory_order_relaxed);
}

WeightTraffic GetWeightTraffic() { return traffic; }

namespace detail {

// The switch is read once and kept, so a timer that began while counting was off never uses an
// unset start time.
HostCallTimer::HostCallTimer() : on_(counting.load(std::memory_order_relaxed)) {
  if (on_) start_ = std::chrono::steady_clock::now();
}

HostCallTimer::~HostCallTimer() {
  if (on_) {
    traffic.hostSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
}

void CountWeightsRead(std::size_t bytes) {
  if (!counting.load(std::memory_order_relaxed)) return;
  ++traffic.reads;
  traffic.bytesRead += static_cast<long long>(bytes);
  if (bytes >= large) ++traffic.largeReads;
}

void CountWeightsWritten(std::size_t bytes) {
  if (!counting.load(std::memory_order_relaxed)) return;
  ++traffic.writes;
  traffic.bytesWritten += static_cast<long long>(bytes);
  if (bytes >= large) ++traffic.largeWrites;
}

void CountEnvelopeWeightsMade(std::size_t bytes) {
  if (!counting.load(std::memory_order_relaxed)) return;
  ++traffic.envelopeArrays;
  traffic.envelopeBytes += static_cast<long long>(bytes);
}

}  // namespace detail
}  // namespace host
