/*
 * Refuses a skinned mesh whose weights are negative, not finite, or set on a joint its skin lacks.
 * CheckGltfWeights goes through the nodes for pairs of mesh and skin and hands the joint and
 * weight accessors of each primitive to CheckPrimitive. That decodes both through Components and
 * calls Fail with the place of a bad weight. Accessors that cannot be decoded are passed over
 * without a message.
 */
#include "runner/formats/gltf/GltfWeightsCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// An accessor's components as doubles, normalised integers mapped to 0..1
// as glTF defines them; none when the accessor cannot be read.
std::optional<std::vector<double>> Components(const tinygltf::Model& model, int index) {
  if (index < 0 || size_t(index) >= model.accessors.size()) return std::nullopt;
  const tinygltf::Accessor& accessor = model.accessors[index];
  // Joints and weights both come in fours, so another accessor type is not read, nor is one
  // without a buffer view.
  if (accessor.type != TINYGLTF_TYPE_VEC4 || accessor.bufferView < 0 ||
      size_t(accessor.bufferView) >= model.bufferViews.size()) {
    return std::nullopt;
  }
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size()) return std::nullopt;
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  const int type = accessor.componentType;
  size_t size = 0;
  if (type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    size = 4;
  } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
    size = 1;
  } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
    size = 2;
  } else {
    return std::nullopt;
  }
  // A stride of 0 means tightly packed elements: four shorts then follow each other every 8 bytes.
  const size_t stride = view.byteStride ? view.byteStride : 4 * size;
  const size_t count = accessor.count;
  // Every offset below stays within the buffer and the view.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset ||
      accessor.byteOffset > view.byteLength) {
    return std::nullopt;
  }
  // The bytes from the accessor's start to the view's end. The checks above keep this subtraction
  // from wrapping.
  const size_t room = view.byteLength - accessor.byteOffset;
  // Asks whether the last element ends within room, by division so that a huge count cannot
  // overflow a product. With shorts, room 40 and stride 16, (40 - 8) / 16 is 2, so up to 3
  // elements fit. The first two tests keep the subtraction from wrapping and the divisor above
  // zero.
  if (count > 0 &&
      (room < 4 * size || stride < 4 * size || (count - 1) > (room - 4 * size) / stride)) {
    return std::nullopt;
  }
  std::vector<double> values;
  values.reserve(count * 4);
  const unsigned char* base = data.data() + view.byteOffset + accessor.byteOffset;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* element = base + i * stride;
    for (size_t c = 0; c < 4; ++c) {
      const unsigned char* at = element + c * size;
      if (size == 4) {
        float f;
        // Copied bytewise because the offsets come from the file and need not be aligned for a
        // float.
        std::memcpy(&f, at, 4);
        values.push_back(f);
      } else if (size == 1) {
        // A normalised 255 becomes 1.0; joint indices, not normalised, keep their value.
        values.push_back(accessor.normalized ? at[0] / 255.0 : at[0]);
      } else {
        uint16_t s;
        std::memcpy(&s, at, 2);
        values.push_back(accessor.normalized ? s / 65535.0 : s);
      }
    }
  }
  return values;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void CheckPrimitive(const tinygltf::Model& model, const tinygltf::Skin& skin,
                    const std::string& where, int joints, int weights, const std::string& source) {
  const auto j = Components(model, joints), w = Components(model, weights);
  if (!j || !w) return;
  // Only points that have both joints and weights are compared, should the two accessors differ in
  // length.
  const size_t count = std::min(j->size(), w->size()) / 4;
  for (size_t p = 0; p < count; ++p) {
    for (size_t c = 0; c < 4; ++c) {
      const double weight = (*w)[p * 4 + c], joint = (*j)[p * 4 + c];
      const bool known = joint < double(skin.joints.size());
      const bool bad = !std::isfinite(weight) || weight < 0.0;
      // A zero weight may name a joint the skin lacks, since it moves nothing. A weight that is
      // not a number counts as bad and does not slip through here.
      if (!bad && (known || !(weight > 0.0))) continue;
      // The message is made only for a weight refused.
      std::string name = "index " + Number(joint);
      if (known) {
        // The joint value is an index into the skin's list, which in turn gives the node; if that
        // node is out of range, the message keeps the plain index.
        const int node = skin.joints[size_t(joint)];
        if (node >= 0 && size_t(node) < model.nodes.size()) name = Quote(model.nodes[node].name);
      }
      const std::string at = where + ", point " + std::to_string(p) + ", joint " + name;
      // A bad value is reported ahead of a missing joint when a weight has both troubles.
      if (bad) {
        Fail(source, at + ": the weight " + Number(weight) +
                         " is negative or not finite; weights are numbers from 0");
      }
      Fail(source, at + ": the weight " + Number(weight) +
                       " is on a joint the skin lacks (it has " +
                       std::to_string(skin.joints.size()) + " joints)");
    }
  }
}

}  // namespace

void CheckGltfWeights(const tinygltf::Model& model, const std::string& source) {
  std::vector<bool> checked(model.meshes.size() * (model.skins.size() + 1), false);
  for (const tinygltf::Node& node : model.nodes) {
    if (node.mesh < 0 || size_t(node.mesh) >= model.meshes.size() || node.skin < 0 ||
        size_t(node.skin) >= model.skins.size()) {
      continue;
    }
    // Each mesh once per skin it is used with.
    const size_t key = size_t(node.mesh) * model.skins.size() + size_t(node.skin);
    if (checked[key]) continue;
    checked[key] = true;
    const tinygltf::Mesh& mesh = model.meshes[node.mesh];
    const tinygltf::Skin& skin = model.skins[node.skin];
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
      // Named as the record names the mesh: by its node.
      std::string where = "mesh " + Quote(node.name.empty() ? mesh.name : node.name);
      if (mesh.primitives.size() > 1) where += ", primitive " + std::to_string(p);
      const auto& attributes = mesh.primitives[p].attributes;
      // Sets are numbered from 0 without gaps, so the search ends at the first number that lacks
      // either attribute.
      for (int set = 0;; ++set) {
        const auto joints = attributes.find("JOINTS_" + std::to_string(set));
        const auto weights = attributes.find("WEIGHTS_" + std::to_string(set));
        if (joints == attributes.end() || weights == attributes.end()) break;
        CheckPrimitive(model, skin, where, joints->second, weights->second, source);
      }
    }
  }
}

}  // namespace orvane::runner
