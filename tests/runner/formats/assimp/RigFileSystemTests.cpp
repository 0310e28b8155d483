// The one way into a rig's files, asked directly as assimp's readers ask
// it: by absolute or relative paths, for reading or for writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <filesystem>
#include <fstream>

#include "runner/formats/assimp/RigFileSystem.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

TEST(RigFileSystem, OpensOnlyRegularFilesOfTheRigsFolderForReading) {
  const fs::path root = fs::temp_directory_path() / ("orvane-rigfs-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "rig" / "sub");
  std::ofstream(root / "rig" / "rig.gltf") << "{}";
  std::ofstream(root / "rig" / "sub" / "a.bin") << "abc";
  std::ofstream(root / "secret.txt") << "secret";
  RigFileSystem files((root / "rig" / "rig.gltf").string(), "rig.gltf");

  Assimp::IOStream* in = files.Open((root / "rig" / "sub" / "a.bin").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char bytes[4] = {};
  EXPECT_EQ(in->FileSize(), 3u);
  EXPECT_EQ(in->Read(bytes, 1, 3), 3u);
  EXPECT_STREQ(bytes, "abc");
  files.Close(in);
  EXPECT_TRUE(files.Exists((root / "rig" / "sub" / ".." / "rig.gltf").c_str()));
  EXPECT_EQ(files.Refusal(), "");

  // An absolute path out of the folder, as a reader that honours one asks.
  EXPECT_FALSE(files.Exists((root / "secret.txt").c_str()));
  EXPECT_EQ(files.Open((root / "secret.txt").c_str(), "rb"), nullptr);
  EXPECT_EQ(files.Refusal(),
            "rig.gltf refers to \"../secret.txt\", outside the rig's folder (only "
            "files in " +
                fs::weakly_canonical(root / "rig").string() + " and below are read)");
  // Nothing is written, even inside.
  RigFileSystem writes((root / "rig" / "rig.gltf").string(), "rig.gltf");
  EXPECT_EQ(writes.Open((root / "rig" / "new.bin").c_str(), "wb"), nullptr);
  EXPECT_EQ(writes.Open((root / "rig" / "sub" / "a.bin").c_str(), "wb"), nullptr);
  EXPECT_EQ(writes.Refusal(), "rig.gltf: a reader asked to write a file");
  EXPECT_FALSE(writes.DeleteFile((root / "rig" / "sub" / "a.bin").string()));
  EXPECT_TRUE(fs::exists(root / "rig" / "sub" / "a.bin"));
  EXPECT_FALSE(fs::exists(root / "rig" / "new.bin"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvane::runner
