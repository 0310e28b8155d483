// Appending binary data to a test model's one buffer, as views and typed
// accessors, for the tests' and benchmarks' hand-made glTF inputs (kept apart
// from the writer under test).
#pragma once

#include <tiny_gltf.h>

#include <vector>

namespace orvane::runner {

// Appends size bytes at data to buffer 0 of model (which must exist) as a
// view of its own, 4-byte aligned; target 0 for none. Returns the view's
// index. Costs one copy of the bytes.
int AppendView(tinygltf::Model& model, const void* data, size_t size, int target = 0);

// Appends values as an accessor of values.size() / components elements of
// the given glTF component type and type, on a view of its own (see
// AppendView). Returns the accessor's index.
template <typename T>
int AppendAccessor(tinygltf::Model& model, const std::vector<T>& values, int componentType,
                   int type, size_t components, int target = 0) {
  tinygltf::Accessor accessor;
  accessor.bufferView = AppendView(model, values.data(), values.size() * sizeof(T), target);
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = values.size() / components;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

// AppendAccessor of floats, the common case of the tests' inputs.
inline int AppendFloats(tinygltf::Model& model, const std::vector<float>& values, int type,
                        size_t components, int target = 0) {
  return AppendAccessor(model, values, TINYGLTF_COMPONENT_TYPE_FLOAT, type, components, target);
}

}  // namespace orvane::runner
