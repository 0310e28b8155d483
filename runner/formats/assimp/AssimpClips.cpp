/*
 * Turns assimp's animations into raw clips with key times in seconds instead of ticks.
 * ReadRawClips walks the animations and their node channels and hands each node's position,
 * rotation and scale keys to AddChannel, which appends one channel per non-empty key array.
 * Behaviour outside the keyed range is only noted as text in unkeptStates; the keys are not
 * changed for it.
 */
#include "runner/formats/assimp/AssimpClips.h"

#include <assimp/scene.h>

namespace orvane::runner {

namespace {

// The ticks per second of a file that states none, as assimp's own viewer
// plays it.
constexpr double kDefaultTicksPerSecond = 25.0;

// Indexed by assimp's aiAnimBehaviour value, so the order must match that enum; the reader checks
// for at most 3 before indexing.
const char* const kStates[] = {"default", "constant", "linear", "repeat"};

template <typename Key, typename Value>
void AddChannel(RawClip& clip, const std::string& node, ClipProperty property, unsigned count,
                const Key* keys, double ticksPerSecond, Value value) {
  // A node that only rotates thus yields a rotation channel and no empty ones.
  if (count == 0 || !keys) return;
  ChannelRecord channel;
  channel.target = node;
  channel.property = property;
  channel.times.reserve(count);
  channel.values.reserve(count * ValueWidth(property));
  for (unsigned k = 0; k < count; ++k) {
    channel.times.push_back(keys[k].mTime / ticksPerSecond);
    value(keys[k], channel.values);
  }
  clip.channels.push_back(std::move(channel));
}

}  // namespace

std::vector<RawClip> ReadRawClips(const aiScene& scene) {
  std::vector<RawClip> clips;
  for (unsigned a = 0; scene.mAnimations && a < scene.mNumAnimations; ++a) {
    const aiAnimation* animation = scene.mAnimations[a];
    if (!animation) continue;
    RawClip& clip = clips.emplace_back();
    clip.name = animation->mName.C_Str();
    // The fallback also keeps the tick divisions from dividing by zero: at 25 ticks per second,
    // tick 50 is 2 seconds.
    const double tps =
        animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : kDefaultTicksPerSecond;
    clip.statedDuration = animation->mDuration / tps;
    size_t keys = 0;
    for (unsigned c = 0; animation->mChannels && c < animation->mNumChannels; ++c) {
      const aiNodeAnim* anim = animation->mChannels[c];
      if (!anim) continue;
      keys += size_t{anim->mNumPositionKeys} + anim->mNumRotationKeys + anim->mNumScalingKeys;
      // Counted over the whole clip and tested before this node's keys are copied. Exactly
      // kMaxClipKeys passes; one more drops the channels gathered so far, while the name and
      // stated duration stay.
      if (keys > kMaxClipKeys) {
        clip.tooManyKeys = true;
        clip.channels.clear();
        break;
      }
      const std::string node = anim->mNodeName.C_Str();
      if (anim->mPreState != aiAnimBehaviour_DEFAULT && anim->mPreState <= 3) {
        clip.unkeptStates.push_back(std::string("before the first key: ") +
                                    kStates[anim->mPreState]);
      }
      if (anim->mPostState != aiAnimBehaviour_DEFAULT && anim->mPostState <= 3) {
        clip.unkeptStates.push_back(std::string("after the last key: ") +
                                    kStates[anim->mPostState]);
      }
      AddChannel(clip, node, ClipProperty::kTranslation, anim->mNumPositionKeys,
                 anim->mPositionKeys, tps, [](const aiVectorKey& k, std::vector<double>& v) {
                   v.insert(v.end(), {k.mValue.x, k.mValue.y, k.mValue.z});
                 });
      AddChannel(clip, node, ClipProperty::kRotation, anim->mNumRotationKeys, anim->mRotationKeys,
                 tps, [](const aiQuatKey& k, std::vector<double>& v) {
                   // Written out by component because aiQuaternion stores w first.
                   v.insert(v.end(), {k.mValue.x, k.mValue.y, k.mValue.z, k.mValue.w});
                 });
      AddChannel(clip, node, ClipProperty::kScale, anim->mNumScalingKeys, anim->mScalingKeys, tps,
                 [](const aiVectorKey& k, std::vector<double>& v) {
                   v.insert(v.end(), {k.mValue.x, k.mValue.y, k.mValue.z});
                 });
    }
  }
  return clips;
}

}  // namespace orvane::runner
