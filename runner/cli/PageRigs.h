// The rigs of the page (--html), taken from the host's current scene.
#pragma once

#include <initializer_list>
#include <set>
#include <string>

#include "runner/record/Clip.h"
#include "runner/record/SceneRecord.h"
#include "runner/report/HtmlPage.h"
#include "runner/report/SceneCapture.h"

namespace orvane::runner {

// Refuses the page's file before anything is read: InputError with
// kNoPageSupport in a build without the page, unless html is a path that
// can be written (CheckOutputPath), and when it is the same file as any
// non-empty path of others.
void CheckPageOutput(const std::string& html, std::initializer_list<const std::string*> others);

// Throws InputError ("--html: ...") when the glTF writer
// cannot hold record's skins (CheckGltfSkinLimits), so that a run can refuse the page
// before it starts; source names the record.
void CheckPageHolds(const SceneRecord& record, const std::string& source);

// The host's current scene as the page shows it: its glTF file (as -o
// writes a .glb), and the chains of capture (which must be of the same
// scene) and the bones of splitBones, both by full name, named as the glTF
// file's nodes; a chain whose root is in newChains is marked as made by the
// split; clips (on the scene's full names) become the file's animations. Throws InputError as
// WriteGltf does for a scene glTF cannot hold, its message starting "--html: ". Linear in the
// scene's size.
PageRig PageRigOfHostScene(const std::string& title, const SceneCapture& capture,
                           const std::set<std::string>& newChains,
                           const std::set<std::string>& splitBones,
                           const std::vector<ClipRecord>& clips = {});

}  // namespace orvane::runner
