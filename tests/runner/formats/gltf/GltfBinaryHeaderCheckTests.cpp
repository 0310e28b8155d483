// A .glb file whose header or chunk headers break the glTF binary layout is
// refused as no valid glTF binary, saying which header is wrong, where the
// readers said only that none of them reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "runner/cli/CatchLadder.h"
#include "runner/common/Files.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

void PutWord(std::string& bytes, size_t offset, uint32_t word) {
  for (int b = 0; b < 4; ++b) bytes.at(offset + size_t(b)) = char((word >> (8 * b)) & 0xFF);
}

uint32_t WordAt(const std::string& bytes, size_t offset) {
  uint32_t word = 0;
  for (int b = 3; b >= 0; --b) word = word << 8 | uint8_t(bytes.at(offset + size_t(b)));
  return word;
}

TEST(GltfBinaryHeaderCheck, ABrokenHeaderRefusesTheFileSayingWhichHeaderIsWrong) {
  // The binary chunk's header follows the JSON chunk, whose length is at 12.
  const auto binAt = [](const std::string& glb) { return 20 + size_t(WordAt(glb, 12)); };
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* fault;  // after "PATH: not a valid glTF binary: ", nullptr: read
  };
  const std::vector<Case> cases = {
      {"header cut short", [](std::string& glb) { glb.resize(10); },
       "it holds 10 bytes, fewer than the 12 of the header"},
      {"version 1", [](std::string& glb) { PutWord(glb, 4, 1); },
       "its header says version 1; glTF binaries are version 2"},
      {"file cut in half", [](std::string& glb) { glb.resize(glb.size() / 2); },
       "its header gives a length of "},
      {"JSON length not aligned", [](std::string& glb) { PutWord(glb, 12, 3); },
       "its JSON chunk's length 3 is not a multiple of 4"},
      {"JSON past the file", [](std::string& glb) { PutWord(glb, 12, 0xFFFFFFF0u); },
       "its JSON chunk of 4294967280 bytes runs past the file's "},
      {"second chunk not binary",
       [&](std::string& glb) { PutWord(glb, binAt(glb) + 4, 0x58585858u); },
       "its second chunk is of type 0x58585858, not BIN"},
      {"binary past the file", [&](std::string& glb) { PutWord(glb, binAt(glb), 0xFFFFFFF0u); },
       "its BIN chunk of 4294967280 bytes runs past the file's "},
      {"intact", [](std::string&) {}, nullptr},
  };
  const fs::path folder = FreshTestFolder("glb-header");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfRig rig = GltfRig::Line();
    std::string glb = rig.Glb();
    ASSERT_EQ(WordAt(glb, 8), glb.size());
    c.change(glb);
    const fs::path in = folder / "rig.glb";
    WriteFileAtomically(in.string(), glb);
    const std::string out = (folder / "out.json").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    if (!c.fault) {
      EXPECT_EQ(run.code, kExitOk) << run.errors;
      continue;
    }
    EXPECT_EQ(run.code, kExitInput) << run.errors;
    EXPECT_NE(run.errors.find(in.string() + ": not a valid glTF binary: " + c.fault),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
