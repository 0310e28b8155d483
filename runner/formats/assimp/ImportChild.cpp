#include "runner/formats/assimp/ImportChild.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#define ORVANE_IMPORT_IN_CHILD 1
#endif

#include "runner/common/InputError.h"

namespace orvane::runner {

namespace {

// assimp's readers trust what a file says (sizes, indices), and a damaged or
// hostile file can crash them or overrun their own arrays. A child that
// takes longer than this is taken for one that hangs.
constexpr unsigned kChildSeconds = 300;

}  // namespace

void ImportInChildFirst(const std::string& path, const std::function<void()>& import) {
#ifdef ORVANE_IMPORT_IN_CHILD
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return;  // no child to be had: import here alone
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    alarm(kChildSeconds);
    try {
      import();
    } catch (...) {
      // A refusal: this process gives the same one with its message.
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  std::string how;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    how = "it took more than " + std::to_string(kChildSeconds) + " s";
  } else if (WIFSIGNALED(status)) {
    how = "it crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  } else {
    how = "it stopped with status " + std::to_string(WEXITSTATUS(status));
  }
  throw InputError(Printable(path) + ": cannot read the file: assimp's reader fails on it (" + how +
                   "); the file is damaged or not what its extension says");
#else
  (void)path;
  (void)import;
#endif
}

}  // namespace orvane::runner
