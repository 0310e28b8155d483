// Writes the seed corpus of the rig import fuzz target into a folder: small
// rigs built with tinygltf, one for each import rule they exercise, and any
// model files given after the folder, each behind the byte of its format
// hint (RigHints.h).
//   fuzz_rig_seeds FOLDER [MODEL...]
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/RigHints.h"
#include "tests/runner/support/GltfRig.h"

namespace {

using orvane::runner::GltfRig;

// Hip -> Spine -> Chest, and Hip -> Leg -> Knee.
GltfRig Branch() {
  GltfRig rig;
  int hip = rig.Add("Hip", -1, {0, 1, 0});
  int spine = rig.Add("Spine", hip, {0, 1, 0});
  rig.Add("Chest", spine, {0, 1, 0});
  int leg = rig.Add("Leg", hip, {0.3, -0.5, 0});
  rig.Add("Knee", leg, {0, -0.5, 0});
  rig.SkinEachJoint();
  return rig;
}

// A -> B (at A's place) -> C -> D.d, a name with a '.'.
GltfRig ZeroLengthLink() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  int b = rig.Add("B", a, {0, 0, 0});
  int c = rig.Add("C", b, {1, 0, 0});
  rig.Add("D.d", c, {1, 0, 0});
  rig.SkinEachJoint();
  return rig;
}

// Two roots, the second posed away from its bind pose.
GltfRig TwoRootsPosed() {
  GltfRig rig;
  int a = rig.Add("A", -1, {0, 0, 0});
  rig.Add("B", a, {0, 1, 0});
  int c = rig.Add("C", -1, {2, 0, 0});
  int d = rig.Add("D", c, {0, 1, 0});
  rig.SkinEachJoint();
  rig.nodes[d].rotation = Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()));
  rig.bindOverride.emplace_back(d, Eigen::Affine3d(Eigen::Translation3d(2, 1, 0)));
  return rig;
}

// A point with six influences whose weights sum to 1.2, and one with none.
GltfRig SixInfluences() {
  GltfRig rig;
  int parent = -1;
  for (int j = 0; j < 6; ++j) parent = rig.Add("J" + std::to_string(j), parent, {0, 1, 0});
  rig.SkinEachJoint();
  rig.points.push_back({0.1, 2.5, 0});
  rig.influences.push_back({{0, 0.2f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {4, 0.2f}, {5, 0.2f}});
  rig.points.push_back({0.2, 3.5, 0});
  rig.influences.push_back({});
  return rig;
}

// Joints under a scaled node, one with a non-uniform scale of its own.
GltfRig Scaled() {
  GltfRig rig;
  int root = rig.Add("Armature", -1, {0, 0, 0});
  rig.nodes[root].scale = {2, 1, 1};
  rig.joints.clear();
  int a = rig.Add("A", root, {0, 0, 0});
  int b = rig.Add("B", a, {0, 1, 0});
  rig.Add("C", b, {0, 1, 0});
  rig.nodes[b].scale = {1, 1, 3};
  rig.SkinEachJoint();
  return rig;
}

bool Write(const std::filesystem::path& path, int hintByte, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(hintByte));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_rig_seeds FOLDER [MODEL...]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::vector<std::pair<const char*, GltfRig>> rigs = {{"branch", Branch()},
                                                             {"zero-length-link", ZeroLengthLink()},
                                                             {"two-roots-posed", TwoRootsPosed()},
                                                             {"six-influences", SixInfluences()},
                                                             {"scaled", Scaled()}};
  const int glb = orvane::fuzz::RigHintByte("glb");
  for (const auto& [name, rig] : rigs) {
    if (!Write(folder / (std::string(name) + ".glb"), glb, rig.Glb())) {
      std::fprintf(stderr, "fuzz_rig_seeds: cannot write %s\n", name);
      return 1;
    }
  }
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path model = argv[i];
    std::string ext = model.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int hint = orvane::fuzz::RigHintByte(ext);
    std::ifstream in(model, std::ios::binary);
    if (hint < 0 || !in) {
      std::fprintf(stderr, "fuzz_rig_seeds: cannot take %s\n", argv[i]);
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!Write(folder / model.filename(), hint, bytes)) {
      std::fprintf(stderr, "fuzz_rig_seeds: cannot write %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
