// A temporary file is removed when a signal ends the process that writes it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "runner/common/RemoveOnInterrupt.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// Forks; the child makes the file at path, holds it with a
// RemoveOnInterrupt (ignoring signal first when ignored) and raises signal.
// Returns the child's wait status.
int RaiseInChild(const fs::path& path, int signal, bool ignored) {
  const pid_t child = fork();
  if (child == 0) {
    std::ofstream(path) << "part";
    if (ignored) std::signal(signal, SIG_IGN);
    RemoveOnInterrupt remove(path.string());
    raise(signal);
    _exit(7);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(RemoveOnInterrupt, ASignalRemovesTheFileThenEndsTheProcessAsBefore) {
  const fs::path path =
      fs::temp_directory_path() / ("orvane-interrupt-" + std::to_string(getpid()) + ".tmp");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove(path);
    const int status = RaiseInChild(path, signal, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(path));
  }
  // A signal the process ignores (as under nohup) stays ignored.
  fs::remove(path);
  const int status = RaiseInChild(path, SIGHUP, true);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
}

TEST(RemoveOnInterrupt, OnceItEndsTheFileIsLeftAlone) {
  const fs::path path =
      fs::temp_directory_path() / ("orvane-interrupt-kept-" + std::to_string(getpid()));
  const pid_t child = fork();
  if (child == 0) {
    std::ofstream(path) << "whole";
    { RemoveOnInterrupt remove(path.string()); }
    raise(SIGTERM);
    _exit(7);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
}

}  // namespace
}  // namespace orvane::runner
