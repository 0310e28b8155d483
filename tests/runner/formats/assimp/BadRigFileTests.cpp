// Broken rig files through the runner, bytes in: each is refused with exit
// code 2 and one message naming the file, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

// Builds damaged inputs in memory, from empty files to cut, malformed or garbage ones, and feeds
// each to RunSplit through a real file on disk. The glb cases are either cut from a valid rig or
// wrapped by a helper that gets the container right, so that only the JSON inside is at fault. One
// loop then holds every case to the same checks.
const std::string kWork = ORVANE_RIG_WORK;

// Least significant byte first, as glb and binary FBX store integers: 7400 (0x1CE8) gives E8 1C 00
// 00.
std::string Little32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// A glb holding one chunk of the given type and content.
std::string Glb(const std::string& type, std::string content) {
  while (content.size() % 4) content += ' ';
  // The size counts the padding: "[1, 2, 3]" is 9 bytes, padded to 12, so the chunk is 20 bytes
  // and the file states 32.
  const std::string chunk = Little32(static_cast<uint32_t>(content.size())) + type + content;
  return "glTF" + Little32(2) + Little32(static_cast<uint32_t>(12 + chunk.size())) + chunk;
}

std::string ValidGlb() {
  GltfRig rig;
  // The inner Add returns A's index, which becomes B's parent.
  rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  return rig.Glb();
}

TEST(BadRigFile, EachIsRefusedWithOneMessageNamingItAndNothingWritten) {
  const std::string valid = ValidGlb();
  struct Case {
    const char* file;
    // A std::string, as the FBX header holds NUL bytes that would end a C string.
    std::string bytes;
  } cases[] = {
      {"empty.glb", ""},
      {"empty.fbx", ""},
      {"truncated.glb", valid.substr(0, valid.size() / 2)},
      {"header-only.glb", valid.substr(0, 12)},
      {"bogus-json.glb",
       Glb("JSON", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"mesh\": ")},
      {"json-not-object.glb", Glb("JSON", "[1, 2, 3]")},
      {"garbage.fbx", std::string("Kaydara FBX Binary  \0\x1a\0", 23) + Little32(7400) +
                          std::string(64, '\xff') + "garbage after the header"},
      {"garbage.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"byteLength\": -5}]"},
  };
  const std::string dir = kWork + "/input/bad";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    const std::string in = dir + "/" + c.file, out = dir + "/" + c.file + "-out.glb";
    WriteFileAtomically(in, c.bytes);
    // An output left by an earlier run would fail the check below that none exists.
    std::filesystem::remove(out);
    SplitOptions options;
    options.scene = in;
    options.out = out;
    options.module = ORVANE_MODULE_PATH;
    std::ostringstream report, errors;
    EXPECT_EQ(RunSplit(options, report, errors), kExitInput) << c.file << "\n" << report.str();
    const std::string message = errors.str();
    // Searching back from position 0 matches only at the very start.
    EXPECT_EQ(message.rfind("orvane: " + in + ": ", 0), 0u) << c.file << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.file << ": " << message;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.file;
    EXPECT_EQ(ReadTextFile(in), c.bytes) << c.file << " was changed";
  }
}

}  // namespace
}  // namespace orvane::runner
