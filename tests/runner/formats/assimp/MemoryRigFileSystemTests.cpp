// A rig read from memory reaches no file but those given with it: a
// reference out of its folder or absolute is refused naming it, one not held
// is missing, and none is read from the disk.
#include <gtest/gtest.h>

#include <assimp/IOStream.hpp>
#include <nlohmann/json.hpp>

#include "runner/common/InputError.h"
#include "runner/formats/assimp/MemoryRigFileSystem.h"
#include "runner/formats/assimp/RigImport.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

// A small skinned rig as a .gltf whose one buffer is the file uri.
std::string GltfWithBuffer(const std::string& uri) {
  GltfRig rig;
  rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  const std::string glb = rig.Glb();
  uint32_t jsonSize = 0;
  for (int i = 3; i >= 0; --i) jsonSize = jsonSize << 8 | static_cast<unsigned char>(glb[12 + i]);
  nlohmann::json doc = nlohmann::json::parse(glb.substr(20, jsonSize));
  doc["buffers"][0]["uri"] = uri;
  return doc.dump();
}

std::string Refusal(const std::string& uri) {
  try {
    ImportRigFromMemory(GltfWithBuffer(uri), "gltf", "rig.gltf");
  } catch (const InputError& e) {
    return e.what();
  }
  return "not refused";
}

TEST(MemoryRigFileSystem, ARigInMemoryReadsNoFileItRefersTo) {
  EXPECT_EQ(Refusal("../secret/notes.bin"),
            "rig.gltf refers to \"../secret/notes.bin\", outside the rig's folder (only the files "
            "given with it are read)");
  EXPECT_EQ(Refusal("/etc/hostname"),
            "rig.gltf refers to \"/etc/hostname\", outside the rig's folder (only the files given "
            "with it are read)");
  const std::string missing = Refusal("buffer.bin");
  EXPECT_EQ(missing.rfind("rig.gltf: cannot read the file: ", 0), 0u) << missing;
  EXPECT_NE(missing.find("(refers to \"buffer.bin\", which does not exist)"), std::string::npos)
      << missing;
}

TEST(MemoryRigFileSystem, ServesTheFilesGivenWithTheRigAndNoOther) {
  MemoryRigFileSystem files({{"textures/skin.png", "PNG"}}, "rig.gltf");
  EXPECT_TRUE(files.Exists("textures/skin.png"));
  EXPECT_TRUE(files.Exists("./textures/../textures/skin.png"));
  EXPECT_FALSE(files.Exists("skin.png"));
  Assimp::IOStream* stream = files.Open("textures/skin.png");
  ASSERT_NE(stream, nullptr);
  char bytes[4] = {};
  EXPECT_EQ(stream->Read(bytes, 1, 3), 3u);
  EXPECT_EQ(std::string(bytes), "PNG");
  files.Close(stream);
  EXPECT_EQ(files.Open("textures/skin.png", "wb"), nullptr);
  EXPECT_EQ(files.Refusal(), "rig.gltf: a reader asked to write a file");
  EXPECT_EQ(files.Open("skin.png"), nullptr);
  EXPECT_EQ(files.Missing(), "rig.gltf refers to \"skin.png\", which does not exist");
}

}  // namespace
}  // namespace orvane::runner
