// Reading a scene file's text into a scene record as the text is parsed.
#pragma once

#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The record that the scene file text describes (docs/scene-format.md),
// read as the parser goes: each object entry is read into the record as
// soon as it is complete and its document freed, and a mesh's points,
// polygons and weight rows go into the record's arrays one element at a
// time, never held as a document. Memory: the text, the record and one
// entry's document without its long arrays (an envelope's small keys wait
// for the envelope to be read after every object). Time linear in the
// text. source names the file in messages. Throws InputError with the
// messages of ParseJson and ReadSceneJson, in the same order: a syntax
// error anywhere first, then the document's own keys, then the first bad
// object, then the first bad envelope, then the selection.
SceneRecord ReadSceneText(const std::string& text, const std::string& source);

}  // namespace orvane::runner
