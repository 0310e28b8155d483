/*
 * Converts animation clips between the JSON of a scene file and ClipRecords, in both directions.
 * Reading goes clip by clip and channel by channel: the shape of the JSON is checked before its
 * numbers are copied, then ChannelFault judges the assembled channel, while a key count runs on
 * across the channels of one clip. Both directions derive the numbers per key from the same
 * product, ValueWidth times GroupsPerKey, so the arrays written have the length the reader
 * demands. Anything wrong ends the read through Fail, with a location text that becomes more exact
 * once names are known.
 */
#include "runner/formats/json/ClipJson.h"

#include <set>
#include <utility>

#include "runner/common/MessageText.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/record/ClipWhere.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

namespace {

// Compares against PropertyName, which the writer uses as well, so the two directions cannot
// disagree on spelling. A new property has to be added to the list here and to the message below.
ClipProperty ReadProperty(const Json& value, const std::string& where) {
  const std::string name = ReadString(value, where, "\"property\"");
  for (ClipProperty p :
       {ClipProperty::kTranslation, ClipProperty::kRotation, ClipProperty::kScale}) {
    if (name == PropertyName(p)) return p;
  }
  Fail(where, "unknown \"property\" " + Quote(name) + " (known: translation, rotation, scale)");
}

ClipInterpolation ReadInterpolation(const Json& value, const std::string& where) {
  const std::string name = ReadString(value, where, "\"interpolation\"");
  for (ClipInterpolation i :
       {ClipInterpolation::kLinear, ClipInterpolation::kStep, ClipInterpolation::kCubicSpline}) {
    if (name == InterpolationName(i)) return i;
  }
  Fail(where, "unknown \"interpolation\" " + Quote(name) + " (known: LINEAR, STEP, CUBICSPLINE)");
}

// keys is the caller's running total for the whole clip, not for this channel, and is raised here.
ChannelRecord ReadChannel(const Json& value, const std::string& clipWhere, size_t index,
                          size_t& keys) {
  // Until target and property are read, the index alone can name the channel; ChannelWhere takes
  // over after that.
  std::string where = clipWhere + ", channel " + std::to_string(index);
  CheckObject(value, where, "a channel",
              {"target", "property", "interpolation", "times", "values"});
  ChannelRecord channel;
  channel.target = ReadString(Required(value, "target", where), where, "\"target\"");
  channel.property = ReadProperty(Required(value, "property", where), where);
  where = ChannelWhere(clipWhere, index, channel);
  // Without the key, the channel keeps the interpolation a fresh ChannelRecord starts with.
  if (const Json* i = Member(value, "interpolation")) {
    channel.interpolation = ReadInterpolation(*i, where);
  }
  const Json& times = Required(value, "times", where);
  const Json& values = Required(value, "values", where);
  if (!times.is_array() || times.empty()) Fail(where, "\"times\" must be a non-empty array");
  if (!values.is_array() || values.size() != times.size()) {
    Fail(where, "\"values\" must hold one array per key time");
  }
  // Counted before the copying loop, so a clip over the limit is refused before this channel's
  // numbers are stored. The message names the clip because the limit spans its channels.
  keys += times.size();
  if (keys > kMaxClipKeys) {
    Fail(clipWhere, "more than " + std::to_string(kMaxClipKeys) + " keys in one clip");
  }
  const size_t width = ValueWidth(channel.property) * GroupsPerKey(channel.interpolation);
  for (size_t k = 0; k < times.size(); ++k) {
    channel.times.push_back(ReadNumber(times[k], where, "key time " + std::to_string(k)));
    const Json& key = values[k];
    const std::string field = "the value of key " + std::to_string(k);
    if (!key.is_array() || key.size() != width) {
      Fail(where, field + " must be an array of " + std::to_string(width) + " numbers");
    }
    // Values go into one flat list, key after key: with a width of 3, key 2 fills places 6 to 8.
    // The length check above is what keeps later keys from shifting.
    for (const Json& v : key) channel.values.push_back(ReadNumber(v, where, field));
  }
  // Judged last because it needs times, values, property and interpolation together; an empty
  // string means no fault.
  const std::string fault = ChannelFault(channel);
  if (!fault.empty()) Fail(where, fault);
  return channel;
}

}  // namespace

std::vector<ClipRecord> ReadClipsJson(const Json& value, const std::string& source) {
  if (!value.is_array()) Fail(source, "\"clips\" must be an array of clips");
  std::vector<ClipRecord> clips;
  std::set<std::string> names;
  for (size_t c = 0; c < value.size(); ++c) {
    const Json& entry = value[c];
    std::string where = source + ": clip " + std::to_string(c);
    CheckObject(entry, where, "a clip", {"name", "duration", "channels"});
    ClipRecord clip;
    clip.name = ReadString(Required(entry, "name", where), where, "\"name\"");
    where = ClipWhere(source, clip.name);
    if (!names.insert(clip.name).second) Fail(where, "a second clip of that name");
    const Json& channels = Required(entry, "channels", where);
    if (!channels.is_array()) Fail(where, "\"channels\" must be an array");
    size_t keys = 0;
    // Keyed by target and property together, so one target may have a translation and a rotation
    // channel, but not two rotations.
    std::set<std::pair<std::string, int>> keyed;
    for (size_t i = 0; i < channels.size(); ++i) {
      ChannelRecord channel = ReadChannel(channels[i], where, i, keys);
      if (!keyed.emplace(channel.target, static_cast<int>(channel.property)).second) {
        Fail(ChannelWhere(where, i, channel), "a second channel of that target and property");
      }
      // back() is valid because ReadChannel refuses an empty "times". This must come before the
      // move below, which gives the channel's times away.
      clip.duration = std::max(clip.duration, channel.times.back());
      clip.channels.push_back(std::move(channel));
    }
    if (const Json* d = Member(entry, "duration")) {
      const double duration = ReadNumber(*d, where, "\"duration\"");
      // Written as a negation so that NaN is refused too. With last keys at 1.5 and 2.0, a
      // duration of 1.8 fails, 3.0 is kept, and a missing one leaves 2.0.
      if (!(duration >= clip.duration)) {
        Fail(where, "\"duration\" must be at least the last key time");
      }
      clip.duration = duration;
    }
    clips.push_back(std::move(clip));
  }
  return clips;
}

Json WriteClipJson(const ClipRecord& clip) {
  Json channels = Json::array();
  for (const ChannelRecord& channel : clip.channels) {
    const size_t width = ValueWidth(channel.property) * GroupsPerKey(channel.interpolation);
    Json values = Json::array();
    for (size_t k = 0; k < channel.times.size(); ++k) {
      // Cuts key k's numbers out of the flat list: with width 3, key 1 is places 3 to 5. This
      // relies on values holding times.size() * width numbers, which is not checked here.
      values.push_back(
          std::vector<double>(channel.values.begin() + static_cast<long>(k * width),
                              channel.values.begin() + static_cast<long>((k + 1) * width)));
    }
    channels.push_back(Json{{"target", channel.target},
                            {"property", PropertyName(channel.property)},
                            {"interpolation", InterpolationName(channel.interpolation)},
                            {"times", channel.times},
                            {"values", values}});
  }
  return Json{{"name", clip.name}, {"duration", clip.duration}, {"channels", channels}};
}

}  // namespace orvane::runner
