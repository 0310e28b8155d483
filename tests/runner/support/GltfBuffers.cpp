/*
 * Adds raw bytes to a model's first buffer and describes them with a new view.
 */
#include "tests/runner/support/GltfBuffers.h"

namespace orvane::runner {

int AppendView(tinygltf::Model& model, const void* data, size_t size, int target) {
  std::vector<unsigned char>& bytes = model.buffers[0].data;
  while (bytes.size() % 4) bytes.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = bytes.size();
  view.byteLength = size;
  view.target = target;
  // The data must not lie inside buffer 0 itself, because the padding and the insert may move its
  // storage.
  const auto* begin = static_cast<const unsigned char*>(data);
  bytes.insert(bytes.end(), begin, begin + size);
  model.bufferViews.push_back(view);
  return static_cast<int>(model.bufferViews.size() - 1);
}

}  // namespace orvane::runner
