// Scene files: the JSON description of a stand-in host scene (see
// docs/scene-format.md), loaded into and saved from the host's one scene
// through a scene record (runner/record/SceneRecord.h).
#pragma once

#include <string>

#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// Replaces the host's scene by the one doc describes, with its selection,
// and clears the host's log and journal: ReadSceneJson, then BuildHostScene.
// source names the file in messages. Throws InputError
// "source: <object>: <what>" when the document is not a valid scene (an
// unknown key, a missing or unknown name, a parent that does not exist,
// weights that do not fit, a chain with fewer than two joints or a
// zero-length bone...). The host's scene is left as it was when the
// document cannot be read or its names do not resolve; after a later
// failure it is partly built and must be reset before use.
void LoadScene(const Json& doc, const std::string& source);

// LoadScene from the text of a scene file, read as it is parsed
// (ReadSceneText), with its messages' lines and columns.
void LoadSceneText(const std::string& text, const std::string& source);

// The document that describes the host's current scene (RecordHostScene,
// then WriteSceneJson): every model, null, mesh (points, polygons, its
// envelopes) and chain (joints, exact bone lengths, every element's global
// pose, IK mute state), and the selection. Loading it gives back the same
// poses, weights and names bit for bit. Throws InputError when the scene
// holds what a file cannot describe (a selected component the runner did
// not select).
Json SaveScene();

}  // namespace orvane::runner
