// Building the stand-in host's scene from a scene record.
#pragma once

#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Replaces the host's scene (host::ResetScene) by the one record describes:
// the objects parents first (as ResolveNames orders them), each chain's
// elements in the order root, bones, effector; then every mesh's envelopes
// in record order; then the objects and elements that have a bindToPose
// go from where they were bound to their pose; then the selection. Clears
// the host's log and journal last. source names the scene in messages.
// Throws InputError "source: <object>: <what>" when the record's names do
// not resolve (ResolveNames), when the host names an object otherwise than
// the record, refuses a chain, an effector's parent or an envelope, when a
// chain's joints do not match its saved poses, for an unknown deformer or
// selected object, a selected vertex past its mesh's points, or when a
// pose, a bone length or a deformed point the host made is not finite. The
// host's scene is left as it was when the names do not resolve; after a
// later failure it is partly built and must be reset before use. Not
// constant time: linear in the objects, elements, points and weights, plus
// ResolveNames' sort.
void BuildHostScene(const SceneRecord& record, const std::string& source);

}  // namespace orvane::runner
