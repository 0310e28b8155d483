/*
 * Re-keys a record's clips onto the nodes of a glTF model and appends them as animations. Maps
 * from full names first tie each written node to its scene entry and its written parent;
 * RekeyClips works from those ties, and the loop over its result uses the same names to reach the
 * model's nodes. Each re-keyed channel becomes one sampler and one animation channel pointing at
 * it. The nodes must already be in the model, because a keyed one that holds a matrix is rewritten
 * in place.
 */
#include "runner/formats/gltf/GltfClips.h"

#include <tiny_gltf.h>

#include <cmath>
#include <map>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfNodePose.h"
#include "runner/record/ClipRekey.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

namespace {

const char* PathOf(ClipProperty property) { return PropertyName(property); }

// Replaces node's matrix by its translation, rotation and scale, which
// glTF asks of a keyed node; false when it holds more shear than float32
// noise.
bool ToParts(tinygltf::Node& node) {
  // glTF stores matrices column by column, so row r of column c is element c * 4 + r; the
  // translation's x (c = 3, r = 0) is element 12. The bottom row is not copied, being 0 0 0 1 in
  // an affine matrix.
  PoseValue pose = PoseValue::Identity();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) pose.matrix()(r, c) = node.matrix[static_cast<size_t>(c * 4 + r)];
  }
  // Written as a negated <= so that a NaN shear is refused as well.
  if (!(RelativeShear(pose) <= kGltfNoiseShear)) return false;
  const PoseParts parts = SplitPose(pose);
  // A glTF node holds either a matrix or the three parts, not both. The empty matrix also tells
  // AddGltfClips that the node is done when another channel or clip keys it.
  node.matrix.clear();
  node.translation = {parts.translation.x(), parts.translation.y(), parts.translation.z()};
  Eigen::Quaterniond q = parts.rotation;
  // q and -q are the same rotation; the sign with w >= 0 is the one written.
  if (q.w() < 0) q.coeffs() *= -1.0;
  node.rotation = {q.x(), q.y(), q.z(), q.w()};
  node.scale = {parts.scale.x(), parts.scale.y(), parts.scale.z()};
  return true;
}

}  // namespace

void AddGltfClips(tinygltf::Model& model, const std::vector<ClipRecord>& clips,
                  const std::vector<MotionNode>& scene, const std::vector<WrittenNode>& written) {
  if (clips.empty()) return;
  std::map<std::string, int> sceneIndex, writtenIndex;
  // emplace keeps the first entry of a repeated name, here and in writtenIndex.
  for (size_t i = 0; i < scene.size(); ++i) sceneIndex.emplace(scene[i].name, static_cast<int>(i));
  for (size_t i = 0; i < written.size(); ++i) {
    writtenIndex.emplace(written[i].fullName, static_cast<int>(i));
  }
  std::vector<MotionTarget> targets(written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    MotionTarget& target = targets[i];
    target.name = written[i].fullName;
    auto driver = sceneIndex.find(written[i].fullName);
    // -1 stands for no scene entry of that name; for the parent below, it stands for a top node or
    // a parent that is not among the written ones.
    target.driver = driver == sceneIndex.end() ? -1 : driver->second;
    auto parent = writtenIndex.find(written[i].parent);
    target.parent = parent == writtenIndex.end() ? -1 : parent->second;
  }
  // Each written node stands where its object does: no offset.
  const RekeyedClips rekeyed = RekeyClips(clips, scene, targets);
  for (const ClipRecord& clip : rekeyed.clips) {
    if (clip.channels.empty()) continue;
    const std::string where = "cannot save clip " + Quote(clip.name);
    tinygltf::Animation animation;
    animation.name = clip.name;
    for (const ChannelRecord& channel : clip.channels) {
      // at() throws on a target outside written, where operator[] would insert index 0 and key the
      // wrong node.
      const int node = written[writtenIndex.at(channel.target)].node;
      if (!model.nodes[node].matrix.empty() && !ToParts(model.nodes[node])) {
        Fail(where, Quote(channel.target) +
                        " holds shear, which an animated glTF node cannot (translation, "
                        "rotation and scale only)");
      }
      std::vector<float> times;
      for (double t : channel.times) {
        const float f = static_cast<float>(t);
        // glTF wants strictly increasing key times, and doubles that differ can meet once
        // narrowed: 1.0 and 1.00000001 both become 1.0f. The negated form also stops a NaN that
        // follows another key.
        if (!times.empty() && !(f > times.back())) {
          Fail(where, Quote(channel.target) + " " + PropertyName(channel.property) +
                          ": two key times are one in float32 (" + std::to_string(t) + ")");
        }
        times.push_back(f);
      }
      const size_t width = ValueWidth(channel.property);
      std::vector<float> values(channel.values.begin(), channel.values.end());
      const bool cubic = channel.interpolation == ClipInterpolation::kCubicSpline;
      if (channel.property == ClipProperty::kRotation) {
        // g counts groups of four numbers. A cubic channel has three groups per key (in-tangent,
        // value, out-tangent), so its rotations are groups 1, 4, 7 and so on.
        for (size_t g = 0; g < values.size() / 4; ++g) {
          if (cubic && g % 3 != 1) continue;  // tangents are no rotations
          // The length is taken from the record's doubles, so the values are rounded to float32
          // just once, after the division.
          double v[4] = {channel.values[g * 4], channel.values[g * 4 + 1],
                         channel.values[g * 4 + 2], channel.values[g * 4 + 3]};
          const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
          for (int i = 0; i < 4; ++i) values[g * 4 + i] = static_cast<float>(v[i] / n);
        }
      }
      tinygltf::AnimationSampler sampler;
      sampler.input =
          AddAccessor(model, times, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, 1, 0);
      // glTF requires the range on a sampler's input. The times strictly increase, so the first
      // and last are its bounds; there must be at least one key.
      model.accessors[sampler.input].minValues = {times.front()};
      model.accessors[sampler.input].maxValues = {times.back()};
      sampler.output = AddAccessor(model, values, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, width, 0);
      sampler.interpolation = InterpolationName(channel.interpolation);
      animation.samplers.push_back(sampler);
      tinygltf::AnimationChannel out;
      // Taken after the push, so it is the index of the sampler just added, counted within this
      // animation and not the model.
      out.sampler = static_cast<int>(animation.samplers.size() - 1);
      out.target_node = node;
      out.target_path = PathOf(channel.property);
      animation.channels.push_back(out);
    }
    model.animations.push_back(std::move(animation));
  }
}

}  // namespace orvane::runner
