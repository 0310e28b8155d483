#include "runner/common/RemoveOnInterrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace orvane::runner {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The handler may use only what is async-signal-safe: a fixed buffer, a
// flag, unlink, sigaction and raise.
char gPath[4096];
volatile std::sig_atomic_t gArmed = 0;
struct sigaction gBefore[kSignalCount];
bool gInstalled[kSignalCount];

extern "C" void RemoveThenRaise(int signal) {
  if (gArmed) unlink(gPath);
  gArmed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) sigaction(signal, &gBefore[i], nullptr);
  }
  // Delivered once this handler returns, with the action the process had.
  raise(signal);
}

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
  gArmed = 0;
  if (path.size() >= sizeof gPath) return;
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction before {};
    gInstalled[i] = false;
    if (sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction remove {};
    remove.sa_handler = RemoveThenRaise;
    sigemptyset(&remove.sa_mask);
    gBefore[i] = before;
    gInstalled[i] = sigaction(kSignals[i], &remove, nullptr) == 0;
  }
  gArmed = 1;
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  gArmed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (gInstalled[i]) sigaction(kSignals[i], &gBefore[i], nullptr);
    gInstalled[i] = false;
  }
}

}  // namespace orvane::runner
