// Hostile rig files through the runner: each is refused with a message
// that names its true cause, or converts and splits with one; nothing is
// written when it is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runner/cli/ConvertCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/common/Limits.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

const std::string kWork = ORVANE_RIG_WORK;

uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A small skinned rig as a .gltf whose one buffer is the file uri, with its
// bytes: the glb's JSON chunk with the buffer's uri set, and its BIN chunk.
std::pair<std::string, std::string> GltfWithBuffer(const std::string& uri) {
  GltfRig rig;
  rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 2, 0});
  rig.SkinEachJoint();
  const std::string glb = rig.Glb();
  const uint32_t jsonSize = Little32(glb, 12);
  nlohmann::json doc = nlohmann::json::parse(glb.substr(20, jsonSize));
  const size_t bin = 20 + jsonSize;
  doc["buffers"][0]["uri"] = uri;
  return {doc.dump(), glb.substr(bin + 8, Little32(glb, bin))};
}

// A folder of its own for each test, emptied first; the limits put back.
class HostileRig : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(kWork) / "hostile" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { Limits() = saved_; }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  struct Run {
    int code;
    std::string out, err;
  };
  static Run Split(const std::string& in, const std::string& out, const std::string& select,
                   const char* module = ORVANE_MODULE_PATH) {
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.module = module;
    if (!select.empty()) options.selection.nodes = {select};
    std::ostringstream report, errors;
    const int code = RunSplit(options, report, errors);
    return {code, report.str(), errors.str()};
  }

  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  static Run Convert(const std::string& in, const std::string& out) {
    ConvertOptions options;
    options.in = in;
    options.out = out;
    std::ostringstream report, errors;
    const int code = RunConvert(options, report, errors);
    return {code, report.str(), errors.str()};
  }

  fs::path folder_;
  RunnerLimits saved_ = Limits();
};

//   A
//   └─ B ── Skin (the mesh's node, skinned to A, B, C and D)
//      └─ C
//         └─ D
TEST_F(HostileRig, AGltfMeshUnderItsOwnJointIsMovedByItsJointsAlone) {
  GltfRig rig;
  rig.Add("D", rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 2, 0}),
          {0, 3, 0});
  rig.SkinEachJoint();
  rig.meshParent = 1;
  WriteFileAtomically(Path("under-joint.glb"), rig.Glb());
  // glTF skins the mesh by its joints alone, whatever node holds it: the
  // scene hangs it at the root, and the split changes nothing it shows.
  Run clean = Split(Path("under-joint.glb"), Path("clean.glb"), "B");
  EXPECT_EQ(clean.code, kExitOk) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("import check: Skin: largest move 0 "), std::string::npos) << clean.out;
  // A split that then turns the new B by half a degree fails, naming it.
  Run run = Split(Path("under-joint.glb"), Path("out.glb"), "B", ORVANE_TURN_MODULE_PATH);
  EXPECT_EQ(run.code, kExitFailed) << run.out << run.err;
  EXPECT_NE(run.out.find("FAIL: Skin: deformed points at rest: largest move"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("B (0 away, turned 0.5 degrees) stands elsewhere"), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(Path("out.glb")));
}

TEST_F(HostileRig, ADirectoryIsADirectory) {
  fs::create_directory(Path("folder.fbx"));
  Run run = Split(Path("folder.fbx"), Path("out.glb"), "");
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_EQ(run.err, "orvane: " + Path("folder.fbx") + ": is a directory, not a file\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(Path("out.glb")));
}

TEST_F(HostileRig, FilesOutsideItsFolderOrNotRegularAreRefusedNamingTheReference) {
  // The bytes a hostile rig would smuggle out as vertex data: a valid buffer.
  const std::string secret = GltfWithBuffer("x").second;
  Write("secret/notes.txt", secret);
  Write("rig/sub/ok.bin", secret);
  fs::create_symlink(fs::path("..") / "secret" / "notes.txt", Path("rig/link.bin"));
  ASSERT_EQ(mkfifo(Path("rig/pipe.bin").c_str(), 0600), 0);
  fs::create_directory(Path("rig/folder.bin"));
  Write("rig/big.bin", secret + std::string(2 << 20, '\0'));
  const std::string folder = fs::weakly_canonical(Path("rig")).string();
  const std::string outside =
      " outside the rig's folder (only files in " + folder + " and below are read)";
  struct Case {
    const char* rule;
    std::string uri;
    std::string message;  // after "orvane: RIG"
  };
  const std::vector<Case> cases = {
      {"a climb out of the folder", "../secret/notes.txt",
       " refers to \"../secret/notes.txt\"," + outside},
      {"a link that leaves the folder", "link.bin", " refers to \"link.bin\"," + outside},
      {"a FIFO, which would block the import", "pipe.bin",
       " refers to \"pipe.bin\", which is not a regular file (a FIFO, a device...)"},
      {"a directory", "folder.bin", " refers to \"folder.bin\", which is a directory, not a file"},
      {"a file past the size limit", "big.bin",
       " refers to \"big.bin\", which is 3 MB, past the limit of 1 MB for a file (--file-size or "
       "ORVANE_FILE_SIZE raises it)"},
  };
  Limits().fileMegabytes = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string rig = Path("rig/rig.gltf");
    Write("rig/rig.gltf", GltfWithBuffer(c.uri).first);
    Run run = Convert(rig, Path("out.json"));
    EXPECT_EQ(run.code, kExitInput);
    EXPECT_EQ(run.err, "orvane: " + rig + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("out.json")));
  }
  // A buffer missing in the folder is named too.
  Write("rig/rig.gltf", GltfWithBuffer("missing.bin").first);
  Run run = Convert(Path("rig/rig.gltf"), Path("out.json"));
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_NE(run.err.find("refers to \"missing.bin\", which does not exist"), std::string::npos)
      << run.err;
  // A buffer in a folder below the rig's is read.
  Write("rig/rig.gltf", GltfWithBuffer("sub/ok.bin").first);
  run = Convert(Path("rig/rig.gltf"), Path("out.json"));
  EXPECT_EQ(run.code, kExitOk) << run.err;
}

// A star of 15,000 joints, each with points of its own: a glTF of a few MB
// whose dense envelope weights would take 5 GB a copy.
TEST_F(HostileRig, AnEnvelopePastTheMemoryBudgetIsRefusedWithItsFigures) {
  GltfRig rig;
  const int root = rig.Add("Root", -1, {0, 0, 0});
  for (int j = 0; j < 15000; ++j) {
    rig.Add("J" + std::to_string(j), root, {std::cos(j * 0.01), std::sin(j * 0.01), j * 1e-3});
  }
  rig.SkinEachJoint();
  WriteFileAtomically(Path("star.glb"), rig.Glb());
  Run run = Convert(Path("star.glb"), Path("out.json"));
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_EQ(run.err,
            "orvane: " + Path("star.glb") +
                ": mesh \"Skin\": the envelope weights would take 5150.5 MB (45003 points x "
                "15001 deformers x 8 bytes), and the scene's 30903.2 MB in the 6 copies a "
                "run holds, past the budget of 4096 MB (--envelope-memory or "
                "ORVANE_ENVELOPE_MEMORY raises it)\n");
  EXPECT_FALSE(fs::exists(Path("out.json")));
}

// N0
// └─ N1
//    └─ ... 12,000 nulls in a line
//       └─ A ── B ── C (the skinned skeleton)
TEST_F(HostileRig, AHierarchyDeeperThanAnyStackIsReadAndWritten) {
  GltfRig rig;
  int parent = -1;
  for (int i = 0; i < 12000; ++i) parent = rig.Add("N" + std::to_string(i), parent, {0, 0.001, 0});
  const int a = rig.Add("A", parent, {0, 0, 0}), b = rig.Add("B", a, {0, 1, 0});
  rig.joints = {a, b, rig.Add("C", b, {0, 2, 0})};
  rig.SkinEachJoint();
  WriteFileAtomically(Path("deep.glb"), rig.Glb());
  Run run = Convert(Path("deep.glb"), Path("deep.json"));
  ASSERT_EQ(run.code, kExitOk) << run.err;
  run = Convert(Path("deep.json"), Path("deep-again.glb"));
  EXPECT_EQ(run.code, kExitOk) << run.err;
}

}  // namespace
}  // namespace orvane::runner
