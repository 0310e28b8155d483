// The page's rig files cut into pieces, each distinct piece once: every
// file is its pieces one after the other, byte for byte, and the buffer
// views two .glb files hold alike are carried once.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <set>

#include "runner/report/PageBytes.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

std::string Joined(const PageBytes& bytes, size_t file) {
  std::string out;
  for (size_t p : bytes.files.at(file)) out.append(bytes.pieces.at(p));
  return out;
}

// The byte ranges of a .glb file's buffer views, read with tinygltf.
std::vector<std::string> Views(const std::string& glb) {
  tinygltf::TinyGLTF io;
  tinygltf::Model model;
  std::string error, warning;
  EXPECT_TRUE(io.LoadBinaryFromMemory(&model, &error, &warning,
                                      reinterpret_cast<const unsigned char*>(glb.data()),
                                      static_cast<unsigned>(glb.size())))
      << error;
  std::vector<std::string> views;
  for (const tinygltf::BufferView& v : model.bufferViews) {
    const std::vector<unsigned char>& data = model.buffers.at(size_t(v.buffer)).data;
    views.emplace_back(reinterpret_cast<const char*>(data.data()) + v.byteOffset, v.byteLength);
  }
  return views;
}

TEST(PageBytes, TwoGlbFilesAreTheirPiecesAndTheViewsTheyShareAreCarriedOnce) {
  const std::string before = GltfRig::MovedArmature().Glb();
  GltfRig moved = GltfRig::MovedArmature();
  moved.nodes[2].translation += Eigen::Vector3d(0, 0.5, 0);  // other nodes, bind matrices
  const std::string after = moved.Glb();
  ASSERT_NE(before, after);
  const PageBytes bytes = SharePageBytes({&before, &after, &before});
  ASSERT_EQ(bytes.files.size(), 3u);
  EXPECT_EQ(Joined(bytes, 0), before);
  EXPECT_EQ(Joined(bytes, 1), after);
  EXPECT_EQ(bytes.files[2], bytes.files[0]);
  // No piece twice, and every view of either file held whole by one piece.
  std::set<std::string_view> distinct(bytes.pieces.begin(), bytes.pieces.end());
  EXPECT_EQ(distinct.size(), bytes.pieces.size());
  const std::vector<std::string> a = Views(before), b = Views(after);
  size_t shared = 0;
  for (const std::vector<std::string>* views : {&a, &b}) {
    for (const std::string& v : *views) {
      if (v.empty()) continue;
      EXPECT_TRUE(distinct.count(v)) << v.size() << " bytes";
    }
  }
  for (const std::string& v : b) {
    if (std::find(a.begin(), a.end(), v) != a.end()) shared += v.size();
  }
  ASSERT_GT(shared, 0u);
  size_t carried = 0;
  for (std::string_view p : bytes.pieces) carried += p.size();
  EXPECT_LE(carried, before.size() + after.size() - shared);
}

TEST(PageBytes, AFileThatIsNotAWellFormedGlbIsOnePieceOfItsOwnBytes) {
  const std::string glb = GltfRig::MovedArmature().Glb();
  std::string wrongLength = glb;
  wrongLength[8] = static_cast<char>(wrongLength[8] + 1);
  std::string badJson = glb;
  badJson[20] = '!';
  const struct {
    std::string file;
    size_t pieces;
  } cases[] = {
      {"", 0},          {"hello", 1}, {glb.substr(0, 30), 1},
      {wrongLength, 1}, {badJson, 2},  // cut where its chunks' data start, not at its views
  };
  for (const auto& c : cases) {
    const PageBytes bytes = SharePageBytes({&c.file});
    EXPECT_EQ(Joined(bytes, 0), c.file);
    EXPECT_EQ(bytes.pieces.size(), c.pieces) << c.file.size();
  }
}

}  // namespace
}  // namespace orvane::runner
