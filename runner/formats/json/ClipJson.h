// A scene file's clips (docs/scene-format.md, "clips"): reading and
// writing a record's animation clips as JSON.
#pragma once

#include <string>
#include <vector>

#include "runner/formats/json/JsonText.h"
#include "runner/record/Clip.h"

namespace orvane::runner {

// The clips that value (the "clips" array) describes, each checked as it
// comes. Throws InputError "source: clip \"NAME\", channel I (TARGET
// PROPERTY): <what>" for an unknown or missing key, a value of the wrong
// type, key times out of order or not finite, values that do not fit the
// keys, a rotation of zero length, a second channel of one target and
// property, or more than kMaxClipKeys keys in a clip. Whether the targets
// exist is checked once the scene stands (CheckClipTargets).
std::vector<ClipRecord> ReadClipsJson(const Json& value, const std::string& source);

// One entry of the "clips" array: the clip's name, duration and channels,
// each with its target, property, interpolation, times and one array of
// values per key. The scene writer lays it out, numbers in their shortest
// exact form.
Json WriteClipJson(const ClipRecord& clip);

}  // namespace orvane::runner
