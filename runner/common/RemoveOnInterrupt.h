// Removing a half-written temporary file when the runner is interrupted.
#pragma once

#include <string>

namespace orvane::runner {

// While one lives, SIGINT, SIGTERM and SIGHUP first remove the file at path
// (a temporary file being written), then act as they did before (by
// default, end the process). A signal the process ignores stays ignored.
// One at a time: a second one while another lives replaces its path until
// it ends. Not thread-safe; costs three sigaction calls each way.
class RemoveOnInterrupt {
 public:
  explicit RemoveOnInterrupt(const std::string& path);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

}  // namespace orvane::runner
