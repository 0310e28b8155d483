// The steps the upper and the lower chain builders share: creating a chain
// of the old chain's kind from its first old bone, adding a bone for each old bone, posing the new
// elements as the old ones, and hanging the effector under the last bone.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// Creates under parent, with the empty name, a chain from start to end with
// the normal (0, 0, 1): a 3D chain when chainType is 2, otherwise a 2D chain
// with align type 2. Invalid when the host creates none.
XSI::ChainRoot CreateChainOfType(XSI::X3DObject& parent, const XSI::MATH::CVector3& start,
                                 const XSI::MATH::CVector3& end, XSI::LONG chainType);

// Creates under parent, as CreateChainOfType does, the first piece of a new
// chain replacing old elements from firstOldBone on: from the translation of
// rootPose to where firstOldBone ends, of firstOldBone's "chntype" (read
// through its joint). Invalid when the host creates none.
XSI::ChainRoot CreateChainFrom(XSI::X3DObject& parent, const XSI::MATH::CTransformation& rootPose,
                               const XSI::X3DObject& firstOldBone);

// Appends to root one bone per old bone oldElements[i], i from first below
// last, each ending where its old bone ends and of type 2 when the old bone's
// "chntype" (read through a joint handle on the bone itself) is 2, else 1.
// built[i] receives each bone the host makes and is left as it is otherwise.
void AddBonesFor(XSI::ChainRoot& root, const XSI::CRefArray& oldElements, XSI::LONG first,
                 XSI::LONG last, XSI::CRefArray& built);

// Puts on each existing built[i], i from first on, the current global pose of
// oldElements[i].
void PoseAsOld(const XSI::CRefArray& built, const XSI::CRefArray& oldElements, XSI::LONG first);

// Makes effector a child of the last bone of root's chain. False when the
// chain has no bone or the host refuses the re-parenting.
bool HangEffectorUnderLastBone(const XSI::ChainRoot& root, const XSI::CRef& effector);

}  // namespace orvane
