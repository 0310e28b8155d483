/*
 * Reads the animations of a glTF model into raw clips, one per animation. Each channel's key times
 * and values are decoded from their accessors, with every byte range checked against its view and
 * buffer before it is read. Channels that cannot be carried are counted by reason and reported as
 * text, not thrown. Once a clip's channels are read, the nodes it keys get one-key channels for
 * their unkeyed properties, so that step must follow the channel loop.
 */
#include "runner/formats/gltf/GltfSourceClips.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "runner/record/Clip.h"

namespace orvane::runner {

namespace {

// A component of a glTF accessor as a number: floats as they are, the
// normalised integer types of rotations mapped onto [-1, 1] or [0, 1].
double Component(const unsigned char* at, int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // Copied rather than cast, since the bytes may not be aligned for the type.
      std::memcpy(&f, at, sizeof f);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      int8_t c;
      std::memcpy(&c, at, sizeof c);
      // The signed range has one value more below zero: -128 / 127 is about -1.008 and is clamped
      // to -1, while 127 gives exactly 1.
      return std::max(c / 127.0, -1.0);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return *at / 255.0;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t c;
      std::memcpy(&c, at, sizeof c);
      return std::max(c / 32767.0, -1.0);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t c;
      std::memcpy(&c, at, sizeof c);
      return c / 65535.0;
    }
    default:
      return 0.0;
  }
}

// An index of a sparse accessor.
size_t Index(const unsigned char* at, int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return *at;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t c;
      std::memcpy(&c, at, sizeof c);
      return c;
    }
    // This is the 32-bit case, as ReadAccessor lets only the three unsigned index types through.
    default: {
      uint32_t c;
      std::memcpy(&c, at, sizeof c);
      return c;
    }
  }
}

// The bytes of count elements of elementSize each, byteStride apart (0:
// packed), at offset into view, or nullptr when they do not fit the view
// or the view its buffer. stride gets the distance between elements.
const unsigned char* Elements(const tinygltf::Model& model, int view, size_t offset, size_t count,
                              size_t elementSize, size_t& stride) {
  if (view < 0 || size_t(view) >= model.bufferViews.size()) return nullptr;
  const tinygltf::BufferView& v = model.bufferViews[size_t(view)];
  if (v.buffer < 0 || size_t(v.buffer) >= model.buffers.size()) return nullptr;
  const std::vector<unsigned char>& data = model.buffers[size_t(v.buffer)].data;
  // Comparing with what is left after the offset, instead of adding offset and length, avoids a
  // sum that could wrap.
  if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) return nullptr;
  stride = v.byteStride ? v.byteStride : elementSize;
  if (stride < elementSize) return nullptr;
  if (count > 0) {
    // The division bounds (count - 1) * stride first, so the product in the next test cannot
    // overflow. That test then asks room for the last element's own size, not a whole stride. With
    // 36 bytes left and 12-byte elements, three fit (24 + 12 = 36); a fourth passes the division
    // (3 <= 3) but fails the sum (36 + 12 = 48).
    if (offset > v.byteLength || (count - 1) > (v.byteLength - offset) / stride) return nullptr;
    if ((count - 1) * stride + elementSize > v.byteLength - offset) return nullptr;
  }
  return data.data() + v.byteOffset + offset;
}

// The accessor's elements as numbers, sparse values applied; false when
// it is missing, of another type, not a float (or, where allowed, a
// normalised integer), or out of its buffers.
bool ReadAccessor(const tinygltf::Model& model, int index, int type, bool normalisedToo,
                  std::vector<double>& out) {
  if (index < 0 || size_t(index) >= model.accessors.size()) return false;
  const tinygltf::Accessor& a = model.accessors[size_t(index)];
  if (a.type != type) return false;
  const bool integer = a.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
                       a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                       a.componentType == TINYGLTF_COMPONENT_TYPE_SHORT ||
                       a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT &&
      !(normalisedToo && integer && a.normalized)) {
    return false;
  }
  // The count comes from the file, so it is limited before out is sized by it.
  if (a.count > kMaxClipKeys) return false;
  const size_t components = size_t(tinygltf::GetNumComponentsInType(uint32_t(type)));
  const size_t size = size_t(tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType)));
  // Without a view the elements are zeros, as glTF defines them.
  size_t stride = 0;
  const unsigned char* at = a.bufferView < 0 ? nullptr
                                             : Elements(model, a.bufferView, a.byteOffset, a.count,
                                                        components * size, stride);
  // A null pointer is fine only when no view was named; with a view it means that the elements do
  // not fit.
  if (a.bufferView >= 0 && !at) return false;
  out.assign(a.count * components, 0.0);
  if (at) {
    for (size_t e = 0; e < a.count; ++e) {
      for (size_t c = 0; c < components; ++c) {
        out[e * components + c] = Component(at + e * stride + c * size, a.componentType);
      }
    }
  }
  if (a.sparse.isSparse) {
    // The count is signed here, so a negative one must be refused before it is converted to
    // size_t.
    if (a.sparse.count < 0 || size_t(a.sparse.count) > a.count) return false;
    const size_t n = size_t(a.sparse.count);
    const int indexType = a.sparse.indices.componentType;
    if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      return false;
    }
    const size_t indexSize = size_t(tinygltf::GetComponentSizeInBytes(uint32_t(indexType)));
    size_t indexStride = 0, valueStride = 0;
    if (a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0) return false;
    const unsigned char* indices =
        Elements(model, a.sparse.indices.bufferView, size_t(a.sparse.indices.byteOffset), n,
                 indexSize, indexStride);
    const unsigned char* values =
        Elements(model, a.sparse.values.bufferView, size_t(a.sparse.values.byteOffset), n,
                 components * size, valueStride);
    if (!indices || !values) return false;
    // Sparse data is tightly packed.
    for (size_t s = 0; s < n; ++s) {
      const size_t e = Index(indices + s * indexSize, indexType);
      // The index is file data and is about to address out, so it must lie within the accessor.
      if (e >= a.count) return false;
      for (size_t c = 0; c < components; ++c) {
        out[e * components + c] = Component(values + (s * components + c) * size, a.componentType);
      }
    }
  }
  return true;
}

// The property returned with known false is only a filler, so callers must look at known first.
ClipProperty PropertyOf(const std::string& path, bool& known) {
  known = true;
  if (path == "translation") return ClipProperty::kTranslation;
  if (path == "rotation") return ClipProperty::kRotation;
  if (path == "scale") return ClipProperty::kScale;
  known = false;
  return ClipProperty::kTranslation;
}

// Any other name, LINEAR included, is read as linear.
ClipInterpolation InterpolationOf(const std::string& name) {
  if (name == "STEP") return ClipInterpolation::kStep;
  if (name == "CUBICSPLINE") return ClipInterpolation::kCubicSpline;
  return ClipInterpolation::kLinear;
}

// The node's own translation, rotation or scale, as glTF takes it for a
// property no channel keys: its matrix decomposed when it has one.
std::vector<double> OwnValue(const tinygltf::Node& node, ClipProperty property) {
  PoseParts parts;
  if (node.matrix.size() == 16) {
    PoseValue pose = PoseValue::Identity();
    for (int c = 0; c < 4; ++c) {
      // glTF stores the matrix by columns, so row r of column c is at c * 4 + r and the
      // translation is at 12, 13 and 14. The bottom row is not read, as an affine pose has a fixed
      // one.
      for (int r = 0; r < 3; ++r) pose.matrix()(r, c) = node.matrix[size_t(c * 4 + r)];
    }
    parts = SplitPose(pose);
  } else {
    if (node.translation.size() == 3) {
      parts.translation = {node.translation[0], node.translation[1], node.translation[2]};
    }
    if (node.rotation.size() == 4) {
      // Eigen's constructor takes w first, while glTF stores it last; the value returned below is
      // back in glTF's x, y, z, w order.
      parts.rotation = Eigen::Quaterniond(node.rotation[3], node.rotation[0], node.rotation[1],
                                          node.rotation[2]);
    }
    if (node.scale.size() == 3) parts.scale = {node.scale[0], node.scale[1], node.scale[2]};
  }
  switch (property) {
    case ClipProperty::kTranslation:
      return {parts.translation.x(), parts.translation.y(), parts.translation.z()};
    case ClipProperty::kRotation:
      return {parts.rotation.x(), parts.rotation.y(), parts.rotation.z(), parts.rotation.w()};
    case ClipProperty::kScale:
      break;
  }
  return {parts.scale.x(), parts.scale.y(), parts.scale.z()};
}

// Every node the clip keys gets a one-key channel holding its own value of
// each property the clip does not key, as glTF plays it: the scene the
// import builds holds its nodes at the bind pose, not at the file's.
void HoldUnkeyed(const tinygltf::Model& model, const tinygltf::Animation& animation,
                 RawClip& clip) {
  // The hold is keyed where the clip starts, which it must not move.
  double start = 0.0;
  bool first = true;
  for (const ChannelRecord& channel : clip.channels) {
    if (channel.times.empty()) continue;
    // The clip starts at the earliest first key of its channels. If they begin at 0.5 and 0.2 the
    // hold is keyed at 0.2; a key at 0 would lengthen the clip at its front. Times are taken to
    // ascend, so front is a channel's earliest.
    start = first ? channel.times.front() : std::min(start, channel.times.front());
    first = false;
  }
  std::map<std::string, std::pair<int, unsigned>> keyed;  // node: index, properties keyed
  for (const ChannelRecord& channel : clip.channels)
    keyed[channel.target].second |= 1u << int(channel.property);
  // Channel records know their node only by name, so the index is found by going through the
  // source channels again. The fallback name must be spelled as in ReadGltfClips or the lookup
  // would miss. Every name in keyed came from one of these channels, so each one gets its index.
  for (const tinygltf::AnimationChannel& source : animation.channels) {
    if (source.target_node < 0 || size_t(source.target_node) >= model.nodes.size()) continue;
    const tinygltf::Node& node = model.nodes[size_t(source.target_node)];
    auto it = keyed.find(node.name.empty() ? "nodes[" + std::to_string(source.target_node) + "]"
                                           : node.name);
    if (it != keyed.end()) it->second.first = source.target_node;
  }
  for (const auto& [name, node] : keyed) {
    for (ClipProperty property :
         {ClipProperty::kTranslation, ClipProperty::kRotation, ClipProperty::kScale}) {
      // One bit per property: a set bit means that the clip already keys it, and a second channel
      // would compete with the first.
      if (node.second & (1u << int(property))) continue;
      ChannelRecord hold;
      hold.target = name;
      hold.property = property;
      hold.times = {start};
      hold.values = OwnValue(model.nodes[size_t(node.first)], property);
      clip.channels.push_back(std::move(hold));
    }
  }
}

}  // namespace

std::vector<RawClip> ReadGltfClips(const tinygltf::Model& model,
                                   std::vector<std::string>& notCarried) {
  std::vector<RawClip> clips;
  // Counts per reason; the map keeps the reasons sorted, so the report's order does not depend on
  // the file's.
  std::map<std::string, size_t> lost;
  for (const tinygltf::Animation& animation : model.animations) {
    RawClip& clip = clips.emplace_back();
    clip.name = animation.name;
    size_t keys = 0;
    for (const tinygltf::AnimationChannel& source : animation.channels) {
      bool known = false;
      const ClipProperty property = PropertyOf(source.target_path, known);
      if (!known) {
        ++lost["animation channels of " + (source.target_path == "weights"
                                               ? std::string("morph target weights")
                                               : "paths other than a node's pose")];
        continue;
      }
      if (source.target_node < 0 || size_t(source.target_node) >= model.nodes.size() ||
          source.sampler < 0 || size_t(source.sampler) >= animation.samplers.size()) {
        ++lost["animation channels without a node or sampler"];
        continue;
      }
      const tinygltf::AnimationSampler& sampler = animation.samplers[size_t(source.sampler)];
      ChannelRecord channel;
      const tinygltf::Node& node = model.nodes[size_t(source.target_node)];
      channel.target =
          node.name.empty() ? "nodes[" + std::to_string(source.target_node) + "]" : node.name;
      channel.property = property;
      channel.interpolation = InterpolationOf(sampler.interpolation);
      const bool rotation = property == ClipProperty::kRotation;
      // Only rotations may be stored as normalised integers here; times, translations and scales
      // must be floats. Rotation values have four components, the others three.
      if (!ReadAccessor(model, sampler.input, TINYGLTF_TYPE_SCALAR, false, channel.times) ||
          !ReadAccessor(model, sampler.output, rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                        rotation, channel.values)) {
        ++lost["animation channels whose keys cannot be read"];
        continue;
      }
      keys += channel.times.size();
      // The limit is on the clip's total over all channels. A clip past it keeps its name and the
      // flag but loses its channels, so HoldUnkeyed finds no keyed node and adds nothing.
      if (keys > kMaxClipKeys) {
        clip.tooManyKeys = true;
        clip.channels.clear();
        break;
      }
      if (!channel.times.empty()) {
        // The last key is the channel's latest, so the clip lasts as long as its longest channel.
        clip.statedDuration = std::max(clip.statedDuration, channel.times.back());
      }
      clip.channels.push_back(std::move(channel));
    }
    HoldUnkeyed(model, animation, clip);
  }
  for (const auto& [what, count] : lost) notCarried.push_back(what + ": " + std::to_string(count));
  return clips;
}

}  // namespace orvane::runner
