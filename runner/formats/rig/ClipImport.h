// A rig file's clips: checked and repaired as the import takes them, then
// carried onto the scene the import rules made of the file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/formats/rig/ImportReport.h"
#include "runner/formats/rig/RawRig.h"
#include "runner/record/ClipPose.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The clips of raw, in its order, on the file's node names, each noted in
// report with its channels, keys and duration. A clip without a name is
// named "clip N" (from 1), a second clip of a name gets a number. Repaired
// and noted: keys past the stated duration (the duration raised to the
// last key), rotation keys not of unit length (normalised), the states
// before the first and after the last key (not kept: the first and last
// values hold, as glTF plays a clip). Throws InputError "SOURCE: clip
// \"NAME\", channel I (\"NODE\" PROPERTY): <what>" for key times out of
// order or not finite, a value not finite, a rotation of zero length, a
// channel on a node the file does not have or has twice, a second channel
// of one node and property, and "SOURCE: clip \"NAME\": more than
// kMaxClipKeys keys". Linear in the keys and nodes.
std::vector<ClipRecord> CheckFileClips(const RawRig& raw, ImportReport& report);

// Builds record in the host and re-keys clips, made on fileNodes, onto it
// (RekeyOntoHost): each object follows the node drivers gives for its full
// name, the others their nearest ancestor's. Sets record.clips and notes
// in report each clip carried, with the objects that had to be sampled and
// how far they stray between keys. Leaves the host's scene empty. Throws
// InputError as BuildHostScene does. Not constant time: one build of the
// scene, then linear in the clips' keys times the paths.
void CarryFileClips(SceneRecord& record, ImportReport& report,
                    const std::vector<MotionNode>& fileNodes, const std::vector<ClipRecord>& clips,
                    const std::map<std::string, int>& drivers, const std::string& source);

}  // namespace orvane::runner
