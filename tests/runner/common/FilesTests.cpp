// Writing outputs as a careful tool does: the mode, owner and links of the
// file replaced, the umask for a new one, read-only files, missing folders,
// and no temporary file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/common/Files.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// Runs CheckOutputPath and WriteFileAtomically on real files and judges the result by what the
// file system then reports. The fixture gives each test a fresh folder and removes it afterwards;
// tests set up files with Write, then compare content, mode, inode and the number of entries. A
// refusal is expected as an InputError, and several tests then repeat the write with the force
// argument set to true. ModulePath is checked apart, without the fixture.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTestFolder("orvane-outputs"); }
  void TearDown() override {
    // Entries can only be removed from a folder its owner may write and search, so those rights
    // are added first.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::string Write(const std::string& name, const std::string& text, mode_t mode) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    // The mode is set apart from creation because the umask would take bits from a new file's
    // mode. The temporary stream has closed by then, so even 0444 does not hinder the writing.
    chmod(Path(name).c_str(), mode);
    return Path(name);
  }

  // The names in the folder, to see that no temporary file is left.
  size_t Entries() const {
    // Counts direct entries only: a subfolder counts as one, whatever it holds.
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++n;
    return n;
  }

  fs::path folder_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct stat Stat(const std::string& path) {
  // Zeroed, so that after a failed stat, which does not stop the test, callers compare zeros
  // instead of stray memory.
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
  return s;
}

TEST_F(Outputs, AReplacedFileKeepsItsModeAndOwner) {
  const std::string path = Write("private.json", "old", 0640);
  // Only root may give a file to another user; others keep their own.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
  }
  WriteFileAtomically(path, "new");
  EXPECT_EQ(Read(path), "new");
  const struct stat s = Stat(path);
  // The mask drops the file type bits of st_mode and keeps the permissions with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(s.st_uid, 1234u);
    EXPECT_EQ(s.st_gid, 5678u);
  }
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Outputs, ANewFileFollowsTheUmask) {
  for (mode_t mask : {mode_t(077), mode_t(022), mode_t(002)}) {
    SCOPED_TRACE(mask);
    // The mask gives each round its own name (063 would be 51, 077 is 63), so each write makes a
    // new file instead of replacing one whose mode would be kept.
    const std::string path = Path("new" + std::to_string(mask) + ".json");
    const mode_t before = umask(mask);
    WriteFileAtomically(path, "text");
    // The umask belongs to the whole process, so it is put back before anything else runs.
    umask(before);
    // For example, 0666 with mask 022 gives 0644, and with 077 gives 0600.
    EXPECT_EQ(Stat(path).st_mode & 07777, 0666u & ~mask);
  }
}

TEST_F(Outputs, AReadOnlyFileIsReplacedOnlyWithForceAndStaysReadOnly) {
  const std::string path = Write("locked.json", "old", 0444);
  EXPECT_THROW(CheckOutputPath(path), InputError);
  try {
    WriteFileAtomically(path, "new");
    ADD_FAILURE() << "written without force";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              path + ": cannot write: it is read-only (give --force to replace it)");
  }
  // The refusal must leave the old content whole.
  EXPECT_EQ(Read(path), "old");
  WriteFileAtomically(path, "new", true);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(Stat(path).st_mode & 07777, 0444u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Outputs, AHardLinkedFileIsRefusedOrWrittenInPlaceThroughEveryLink) {
  // The old text is the longer one, so a write in place that did not truncate would leave its tail
  // behind and fail the comparison.
  const std::string path = Write("linked.json", "old text, longer than the new", 0600);
  fs::create_hard_link(path, Path("other-name.json"));
  try {
    WriteFileAtomically(path, "new");
    ADD_FAILURE() << "written without force";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("it has 2 hard links, and replacing it would split them"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Read(Path("other-name.json")), "old text, longer than the new");
  // The same inode afterwards shows that the file was written in place; a rename over the path
  // would bring a new inode and leave the other name with the old text.
  const ino_t inode = Stat(path).st_ino;
  WriteFileAtomically(path, "new", true);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(Read(Path("other-name.json")), "new");
  EXPECT_EQ(Stat(path).st_ino, inode);
  EXPECT_EQ(Stat(path).st_nlink, 2u);
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(Outputs, AnOutputWhoseFolderCannotTakeItIsRefusedBeforeAnythingIsWritten) {
  Write("plain-file", "x", 0644);
  fs::create_directory(Path("shut"));
  struct Case {
    const char* rule;
    std::string path;
    std::string message;  // after "PATH: cannot write: "
  };
  const std::vector<Case> cases = {
      {"missing folder", Path("missing/out.json"),
       "the folder " + Path("missing") + " does not exist"},
      {"a file where the folder would be", Path("plain-file/out.json"),
       Path("plain-file") + " is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    try {
      CheckOutputPath(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.path + ": cannot write: " + c.message);
    }
    // The write must refuse by itself too, for a caller that skipped the check.
    EXPECT_THROW(WriteFileAtomically(c.path, "text"), InputError);
  }
  // A folder without write permission, for anyone but root.
  if (geteuid() != 0) {
    // Replaces the whole mode, which takes away write; root is left out because permission bits do
    // not stop it.
    fs::permissions(Path("shut"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(CheckOutputPath(Path("shut/out.json")), InputError);
  }
  // Just "plain-file" and "shut", so no refused write left anything here.
  EXPECT_EQ(Entries(), 2u);
}

TEST(ModulePath, ANameWithoutASlashIsAFileInTheCurrentFolder) {
  EXPECT_EQ(ModulePath("Orvane.so"), "./Orvane.so");
  EXPECT_EQ(ModulePath("build/Orvane.so"), "build/Orvane.so");
  // A path that has a slash already comes back unchanged, with no second "./" in front.
  EXPECT_EQ(ModulePath("./Orvane.so"), "./Orvane.so");
}

}  // namespace
}  // namespace orvane::runner
