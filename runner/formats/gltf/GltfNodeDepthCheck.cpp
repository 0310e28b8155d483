/*
 * Measures how deep a glTF model's nodes nest, level by level with two lists instead of recursion,
 * and throws after the walk if the limit was passed. One flag per node serves twice: first for
 * being some node's child, then for having been placed on a level.
 */
#include "runner/formats/gltf/GltfNodeDepthCheck.h"

#include <algorithm>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

void CheckGltfNodeDepth(const tinygltf::Model& model, const std::string& source) {
  const size_t count = model.nodes.size();
  std::vector<bool> seen(count, false);
  for (const tinygltf::Node& node : model.nodes) {
    for (int c : node.children) {
      if (c >= 0 && size_t(c) < count) seen[size_t(c)] = true;
    }
  }
  // Level by level from the top nodes, each node once.
  std::vector<size_t> level, next;
  for (size_t n = 0; n < count; ++n) {
    if (!seen[n]) level.push_back(n);
  }
  std::fill(seen.begin(), seen.end(), false);
  for (size_t n : level) seen[n] = true;
  size_t depth = 0, past = 0;  // past: the first node past the limit
  while (!level.empty()) {
    // Only the first level past the limit sets past; the walk goes on so that the message can
    // state the full depth.
    if (++depth == kMaxGltfNodeDepth + 1) past = level.front();
    next.clear();
    for (size_t n : level) {
      for (int c : model.nodes[n].children) {
        // Skipping placed nodes makes the walk end even where links loop.
        if (c < 0 || size_t(c) >= count || seen[size_t(c)]) continue;
        seen[size_t(c)] = true;
        next.push_back(size_t(c));
      }
    }
    level.swap(next);
  }
  if (depth <= kMaxGltfNodeDepth) return;
  const std::string& name = model.nodes[past].name;
  throw InputError(source + ": its nodes nest " + std::to_string(depth) + " levels deep (node " +
                   (name.empty() ? std::to_string(past) : Quote(name)) + " is at level " +
                   std::to_string(kMaxGltfNodeDepth + 1) + "); this reader reads at most " +
                   std::to_string(kMaxGltfNodeDepth) + " levels");
}

}  // namespace orvane::runner
