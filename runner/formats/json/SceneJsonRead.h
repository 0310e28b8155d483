// Reading scene files (docs/scene-format.md) into a scene record.
#pragma once

#include <string>

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The version that "orvaneScene" holds in the files this runner writes.
// It reads files of every version from kOldestSceneFormatVersion on.
inline constexpr int kSceneFormatVersion = 2;
inline constexpr int kOldestSceneFormatVersion = 1;

// The record that doc describes, every entry read and checked in file
// order. source names the file in messages. Throws InputError
// "source: <object>: <what>" when doc is not a valid scene file: an unknown
// or missing key, a value of the wrong type, a name the host cannot hold, a
// chain with fewer than two joints, a zero-length bone, lengths for some
// bones only, weights or bind poses that do not fit the mesh and its
// deformers. What needs the whole scene (names, parents, deformers,
// selected objects) is checked by BuildHostScene.
SceneRecord ReadSceneJson(const Json& doc, const std::string& source);

}  // namespace orvane::runner
