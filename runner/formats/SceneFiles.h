// The runner's scene files of every format: the extension picks the
// reader and the writer in the table of formats (FileFormats.h).
#pragma once

#include <string>
#include <vector>

#include "runner/formats/FileFormats.h"

namespace orvane::runner {

// Reads path with the reader of its extension: a .json file as a scene file
// (ReadSceneJson), anything else as a rig file through assimp (ImportRig).
// Throws InputError naming the file when it cannot be read or is not a
// valid scene or rig.
SceneInput ReadSceneInput(const std::string& path);

// Throws InputError naming path unless its extension is one that
// FormatSceneOutput writes, so that a run can refuse it before it starts.
void CheckOutputFormat(const std::string& path);

// Throws InputError naming the object when the format of path cannot hold
// record (a mesh of several envelopes for glTF), so that a run can refuse
// it before it starts; source names the record.
void CheckOutputHolds(const std::string& path, const SceneRecord& record,
                      const std::string& source);

// The content of the file path of the host's current scene (RecordHostScene),
// by the writer of its extension: a scene file for .json (exact to the
// bit), glTF for .glb (binary) and .gltf, read back by the format's own
// reader before it is returned (CheckWrittenReadsBack). Throws InputError
// for another extension, a scene the format cannot hold, or content its
// reader would refuse.
std::string FormatSceneOutput(const std::string& path);
// The same, with what the host's scene does not hold (mesh attributes,
// materials, cameras, lights...) carried from source, the record the scene
// was built from (CarryContent), what it keeps of the rig file it was
// read from (SourceFileRecord), and clips (their channels on the scene's
// full names: source's own when the scene is source's as built, or
// re-keyed onto it).
std::string FormatSceneOutput(const std::string& path, const SceneRecord& source,
                              const std::vector<ClipRecord>& clips);

// The two halves of the above, for a caller that frees the host's scene
// in between: the record that FormatSceneOutput writes (the host's current
// scene with source's content and clips carried), and the file's content
// for it (read back before it is returned; the record is freed first).
SceneRecord RecordSceneOutput(const SceneRecord& source, const std::vector<ClipRecord>& clips);
std::string FormatSceneOutput(const std::string& path, SceneRecord&& saved);

}  // namespace orvane::runner
