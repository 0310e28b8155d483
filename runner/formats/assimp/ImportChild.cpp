/*
 * Runs the work in a forked child and gives its result, or the cause of its failure, to the
 * caller. The child sets its own limits, does the work and writes one status byte, then the result
 * or an error text, into a pipe. The parent reads the pipe to its end, reaps the child, and only
 * then judges: a clean exit means that the status byte counts, any other ending is explained from
 * the wait status. Where no child can be made, the work runs in the calling process and its
 * exceptions pass through unchanged.
 */
#include "runner/formats/assimp/ImportChild.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#define ORVANE_IMPORT_IN_CHILD 1
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of addresses for its shadow memory, so a limit on address
// space would make ordinary allocations fail.
#define ORVANE_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_NO_MEMORY_LIMIT 1
#endif
#endif

#include "runner/common/InputError.h"
#include "runner/common/Limits.h"

namespace orvane::runner {

namespace {

// What the child hands over first: how its work ended.
constexpr char kDone = 'D';     // the bytes follow
constexpr char kRefused = 'R';  // the message follows
// No text follows, as the parent words this message itself from the path and the limit.
constexpr char kNoMemory = 'M';
constexpr char kFailed = 'E';  // another exception; its text follows

std::string Cannot(const std::string& path, const std::string& why) {
  return Printable(path) + ": cannot read the file: " + why;
}

// The message for an import that ran out of memory: what it was reading
// (path), the limit and how to raise it.
std::string OutOfMemoryMessage(const std::string& path) {
  return Cannot(path, "its import ran out of memory (its limit is " +
                          std::to_string(Limits().importMegabytes) +
                          " MB; --import-memory or ORVANE_IMPORT_MEMORY raises it)");
}

#ifdef ORVANE_IMPORT_IN_CHILD

// A pipe may take fewer bytes than offered, so this goes on from where the last write stopped.
// Size 0 succeeds without writing, as for an empty message.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The address space this process holds now, in bytes; 0 when unknown.
size_t AddressSpaceNow() {
  // The first number in statm is the total program size in pages: 50000 pages of 4096 bytes give
  // 204800000.
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(statm >> pages)) return 0;
  return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void BeTheChild(int out, pid_t parent, size_t addressSpace,
                             const std::function<std::string()>& work) {
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // A parent that died before prctl sends no signal, but the child then has another parent id, so
  // the check must come after prctl.
  if (getppid() != parent) _exit(3);  // the runner died before the line above
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
  }
#ifndef ORVANE_NO_MEMORY_LIMIT
  const size_t room = Limits().importMegabytes << 20;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0) {
    // The forked child starts with the parent's address space, so the room is added to it: 200 MB
    // held and 1024 MB of room give a limit of 1224 MB. Only the soft limit is set, and not above
    // a finite hard one.
    const rlim_t wanted = static_cast<rlim_t>(addressSpace + room);
    if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) limit.rlim_cur = wanted;
    setrlimit(RLIMIT_AS, &limit);
  }
#else
  (void)addressSpace;
#endif
  // SIGALRM is left to end the child, and the parent knows the timeout by that signal.
  alarm(Limits().importSeconds);
  std::string message;
  char how = kFailed;
  try {
    message = work();
    how = kDone;
  } catch (const InputError& e) {
    how = kRefused;
    message = e.what();
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, the base of std::bad_alloc, or
    // running out of memory would be reported as a plain failure.
    how = kNoMemory;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  // Status 0 is given only when the byte and the whole text went out, so a cut-off result is not
  // taken for a full one. _exit skips the exit handlers and stdio buffers inherited from the
  // parent.
  const bool sent = WriteAll(out, &how, 1) && WriteAll(out, message.data(), message.size());
  _exit(sent ? 0 : 4);
}

std::string SignalName(int signal) {
  const char* name = strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(": ") + name : "");
}

#endif

}  // namespace

std::string RunImportChild(const std::string& path, const std::function<std::string()>& work) {
#ifdef ORVANE_IMPORT_IN_CHILD
  int ends[2];
  if (pipe(ends) != 0) return work();
  // Empties the stdio buffers first, or the child would hold a copy of unwritten output and could
  // write it a second time.
  std::fflush(nullptr);
  const size_t addressSpace = AddressSpaceNow();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return work();  // no child to be had: the work is done here alone
  }
  if (child == 0) {
    close(ends[0]);
    BeTheChild(ends[1], parent, addressSpace, work);
  }
  // The parent must close its writing end, or the loop below would never see the end of the pipe.
  close(ends[1]);
  std::string bytes;
  char buffer[1 << 16];
  // Reading comes before waitpid: a child with more bytes than the pipe holds blocks until they
  // are read, and waiting first would leave both stuck.
  while (true) {
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw InputError(Cannot(path, "its import was lost"));
  }
  // Even an empty result arrives as the single byte 'D', so no bytes at all means that the child
  // did not report.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !bytes.empty()) {
    const char how = bytes.front();
    bytes.erase(0, 1);
    if (how == kDone) return bytes;
    if (how == kRefused) throw InputError(bytes);
    if (how == kNoMemory) throw InputError(OutOfMemoryMessage(path));
    throw InputError(Cannot(path, "its import failed (" + Printable(bytes) + ")"));
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    throw InputError(Cannot(path, "its import ran out of time (its limit is " +
                                      std::to_string(Limits().importSeconds) +
                                      " s; --import-seconds or ORVANE_IMPORT_SECONDS raises it)"));
  }
  std::string how;
  // The time limit ends the child with SIGALRM, handled above, so SIGKILL is worded apart from a
  // crash in the reader.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    how = "it was killed (" + SignalName(SIGKILL) +
          "), from outside or by the system for want of memory";
  } else if (WIFSIGNALED(status)) {
    how = "it crashed (" + SignalName(WTERMSIG(status)) + ")";
  } else {
    how = "it crashed (it stopped with status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  throw InputError(
      Cannot(path, "a reader of its format (assimp; tinygltf too for glTF) fails on it (" + how +
                       "); the file is damaged or not what its extension says"));
#else
  (void)path;
  return work();
#endif
}

}  // namespace orvane::runner
