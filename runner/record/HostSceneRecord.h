// The record of the host's current scene, for saving it in any format.
#pragma once

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The host's scene as a record: objects in the order of the scene's tree
// (a parent before its children), each with its parent's full name (empty
// for the scene root) and its global pose; chains with their joints as they
// stand, every bone's exact length and every element's global pose; meshes
// with points, polygons and every envelope, whose bind poses are given only
// where a deformer (bind) or the mesh (meshBind) stands away from them now;
// then the selection. Building the record gives back the same poses, weights
// and names bit for bit. Throws InputError "cannot save <full name>: ..."
// for an object of a type a record cannot hold or a value that is not
// finite, and for a selected component BuildSelection did not select. Not
// constant time: it walks the whole scene.
SceneRecord RecordHostScene();

}  // namespace orvane::runner
