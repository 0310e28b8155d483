/*
 * Checks every skin's node references and throws at the first fault. Mesh nodes are first gathered
 * per skin in one pass over the nodes; each skin's joints are then range-checked and entered in a
 * map from node to place, which serves both the duplicate test and the test for a mesh among its
 * own bones.
 */
#include "runner/formats/gltf/GltfSkinsCheck.h"

#include <unordered_map>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// The index must be in range: joints are checked before they are named here, and mesh nodes come
// from the node loop.
std::string NodeName(const tinygltf::Model& model, int index) {
  const std::string& name = model.nodes[size_t(index)].name;
  return name.empty() ? "node " + std::to_string(index) : "node " + Quote(name);
}

}  // namespace

void CheckGltfSkins(const tinygltf::Model& model, const std::string& source) {
  const int nodes = int(model.nodes.size());
  // Per skin, the nodes that it deforms.
  std::vector<std::vector<int>> deformed(model.skins.size());
  for (int n = 0; n < nodes; ++n) {
    const tinygltf::Node& node = model.nodes[size_t(n)];
    if (node.mesh >= 0 && node.skin >= 0 && size_t(node.skin) < model.skins.size()) {
      deformed[size_t(node.skin)].push_back(n);
    }
  }
  for (size_t s = 0; s < model.skins.size(); ++s) {
    const tinygltf::Skin& skin = model.skins[s];
    const std::string where =
        source + ": skin " + (skin.name.empty() ? std::to_string(s) : Quote(skin.name)) + ": ";
    const std::string count = ", and the file has " + std::to_string(nodes) + " nodes";
    // -1 is tinygltf's value for a skin that states no skeleton.
    if (skin.skeleton != -1 && (skin.skeleton < 0 || skin.skeleton >= nodes)) {
      throw InputError(where + "its skeleton is node index " + std::to_string(skin.skeleton) +
                       count);
    }
    std::unordered_map<int, size_t> placeOf;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      const int joint = skin.joints[j];
      if (joint < 0 || joint >= nodes) {
        throw InputError(where + "joint " + std::to_string(j) + " is node index " +
                         std::to_string(joint) + count);
      }
      // emplace keeps the first entry, so at->second is the earlier place: joints 4, 7, 4 are
      // reported as 0 and 2.
      const auto [at, fresh] = placeOf.emplace(joint, j);
      if (!fresh) {
        throw InputError(where + NodeName(model, joint) + " is listed twice among its joints (" +
                         std::to_string(at->second) + " and " + std::to_string(j) + ")");
      }
    }
    // Runs after all joints are entered, so placeOf is complete whatever their order.
    for (int mesh : deformed[s]) {
      const auto at = placeOf.find(mesh);
      if (at == placeOf.end()) continue;
      throw InputError(where + "joint " + std::to_string(at->second) + " is " +
                       NodeName(model, mesh) +
                       ", the mesh node that the skin deforms: a mesh cannot be one of its own "
                       "bones");
    }
  }
}

}  // namespace orvane::runner
