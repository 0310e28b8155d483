// The chain builders' two primitives: where a bone ends, and a chain's IK
// mute switch.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// The global transformation, at the current time, of the element at which
// bone ends: the next bone of its chain, or the effector for the last bone.
void GetBoneEndTransform(const XSI::X3DObject& bone, XSI::MATH::CTransformation& endTransform);
// The same, with the bone's chain already read: its bones in chain order and
// its effector. For callers that walk many bones of one unchanging chain.
void GetBoneEndTransform(const XSI::X3DObject& bone, const XSI::CRefArray& bones,
                         const XSI::CRef& effector, XSI::MATH::CTransformation& endTransform);

// Writes "muteikop" of the "Kinematic Chain" property of the chain's first
// bone; the other bones' switches are left as they are. A chain without
// bones is left alone.
void SetChainIKMute(const XSI::ChainRoot& root, bool mute);

// The first bone of root's chain; empty when it has none.
XSI::CRef FirstBone(const XSI::ChainRoot& root);

// The "chntype" parameter of a bone's joint: 2 for a 3D chain's bones.
XSI::LONG GetChainType(const XSI::Joint& joint);

}  // namespace orvane
