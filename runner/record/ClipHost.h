// Clips and the host's scene: the scene as a hierarchy that clips animate,
// and clips carried onto the scene as it stands now from a hierarchy it
// was made from (a rig file's nodes, the scene before a split).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/record/ClipRekey.h"

namespace orvane::runner {

// Every object of the host's current scene below the scene root, parents
// first, named by full name, with its local pose. Not constant time: it
// walks the whole scene.
std::vector<MotionNode> HostMotionNodes();

// Re-keys clips made on nodes onto the host's current scene: each object
// follows the node that driverOf gives for its full name, or else the one
// of its nearest ancestor that has one, at the constant offset between
// where the two stand now; an object with none stands still. The clips
// are evaluated on nodes (their rest poses hold what a clip does not
// key); the offsets are taken against posedAsScene, the same nodes in the
// same order posed as the scene now stands (null: nodes themselves), so
// a scene put in another pose than the one the clips were made on (a
// posed rig reset to its bind pose) still plays them as they were made.
// An object whose path nothing animates but which stands elsewhere than
// the clip holds it gets a held key. Channels are re-keyed by RekeyClips,
// targets named by full name. Not constant time: it walks the whole scene.
RekeyedClips RekeyOntoHost(const std::vector<ClipRecord>& clips,
                           const std::vector<MotionNode>& nodes,
                           const std::map<std::string, int>& driverOf,
                           const std::vector<MotionNode>* posedAsScene = nullptr);

// driverOf for a scene that keeps the names of nodes: each node by its name.
std::map<std::string, int> DriversByName(const std::vector<MotionNode>& nodes);

}  // namespace orvane::runner
