// Appending binary data to a glTF model's one buffer, as views and typed
// accessors.
#pragma once

#include <tiny_gltf.h>

#include <vector>

namespace orvane::runner {

// Appends size bytes at data to buffer 0 of model as a view of its own,
// 4-byte aligned; target 0 for none. Returns the view's index.
int AddBufferView(tinygltf::Model& model, const void* data, size_t size, int target);

// Appends values as an accessor of values.size() / components elements of
// the given glTF component type and type, on a view of its own. Returns the
// accessor's index.
template <typename T>
int AddAccessor(tinygltf::Model& model, const std::vector<T>& values, int componentType, int type,
                size_t components, int target) {
  tinygltf::Accessor accessor;
  accessor.bufferView = AddBufferView(model, values.data(), values.size() * sizeof(T), target);
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = values.size() / components;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

}  // namespace orvane::runner
