// The import child as a sandbox: its work's bytes handed over, and each way
// it can end told apart (refused, out of memory, out of time, crashed),
// the work done once; and the child killed when the runner dies.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/common/Limits.h"
#include "runner/formats/assimp/ImportChild.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The limits as they were, put back after each test.
class ImportChild : public ::testing::Test {
 protected:
  void TearDown() override { Limits() = saved_; }
  RunnerLimits saved_ = Limits();
};

std::string MessageOf(const std::function<std::string()>& work) {
  try {
    RunImportChild("rig.fbx", work);
  } catch (const InputError& e) {
    return e.what();
  }
  return "(no refusal)";
}

TEST_F(ImportChild, HandsOverTheBytesOfItsWork) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  EXPECT_EQ(RunImportChild("rig.fbx", [&] { return big; }), big);
  EXPECT_EQ(RunImportChild("rig.fbx", [] { return std::string(); }), "");
}

TEST_F(ImportChild, TellsEachEndApartWithItsCause) {
  Limits().importSeconds = 1;
  struct Case {
    const char* rule;
    std::function<std::string()> work;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"refused: the work's own message",
       []() -> std::string { throw InputError("rig.fbx: joint \"A\" has a non-uniform scale"); },
       "rig.fbx: joint \"A\" has a non-uniform scale"},
      {"an allocation failure is a refusal with its cause",
       []() -> std::string { throw std::bad_alloc(); },
       "rig.fbx: cannot read the file: its import ran out of memory (its limit is 4096 MB; "
       "--import-memory or ORVANE_IMPORT_MEMORY raises it)"},
      {"out of time",
       []() -> std::string {
         pause();
         return "";
       },
       "rig.fbx: cannot read the file: its import ran out of time (its limit is 1 s; "
       "--import-seconds or ORVANE_IMPORT_SECONDS raises it)"},
      // An abort, which the sanitizers let through as the signal it is, where
      // they catch a segmentation fault themselves and exit.
      {"crashed",
       []() -> std::string {
         std::abort();
         return "";
       },
       "rig.fbx: cannot read the file: a reader of its format (assimp; tinygltf too for glTF) "
       "fails on it (it crashed (signal 6: "
       "Aborted)); the file is damaged or not what its extension says"},
      {"another exception", []() -> std::string { throw std::runtime_error("odd"); },
       "rig.fbx: cannot read the file: its import failed (odd)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(MessageOf(c.work), c.message);
  }
}

TEST_F(ImportChild, MemoryPastItsLimitEndsTheImportOnceAsOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves address space: no limit applies";
  Limits().importMegabytes = 64;
  const fs::path count = fs::temp_directory_path() / ("orvane-child-" + std::to_string(getpid()));
  fs::remove(count);
  const std::string message = MessageOf([&] {
    std::ofstream(count, std::ios::app) << "import\n";
    std::vector<std::vector<char>> blocks;
    for (int i = 0; i < 64; ++i) blocks.emplace_back(16 << 20, 'x');  // 1 GB in all
    return std::string(blocks.size(), 'x');
  });
  EXPECT_EQ(message,
            "rig.fbx: cannot read the file: its import ran out of memory (its limit is 64 MB; "
            "--import-memory or ORVANE_IMPORT_MEMORY raises it)");
  // Done once, in the child: never again here.
  std::ifstream in(count);
  std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(lines, "import\n");
  fs::remove(count);
}

// A process that is gone or a zombie waiting to be reaped.
bool Alive(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  stat >> id >> name >> state;
  return state != "Z";
}

TEST_F(ImportChild, IsKilledWhenTheRunnerDies) {
  const fs::path pidFile =
      fs::temp_directory_path() / ("orvane-child-pid-" + std::to_string(getpid()));
  fs::remove(pidFile);
  const pid_t runner = fork();
  if (runner == 0) {
    RunImportChild("rig.fbx", [&] {
      std::ofstream(pidFile) << getpid();
      pause();
      return std::string();
    });
    _exit(0);
  }
  pid_t child = 0;
  for (int i = 0; i < 500 && !child; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream(pidFile) >> child;
  }
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Alive(child));
  kill(runner, SIGKILL);
  waitpid(runner, nullptr, 0);
  // The child is reparented and reaped by init once it dies.
  for (int i = 0; i < 500 && Alive(child); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(Alive(child));
  fs::remove(pidFile);
}

}  // namespace
}  // namespace orvane::runner
