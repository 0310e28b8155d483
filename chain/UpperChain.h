// The chain that replaces the old root and the bones down to the split bone.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// Builds beside the old chain, under the old root's parent, a chain that
// takes the place of upperOld (the old root, then the old bones down to the
// split bone, at least one). The new chain's kind is the first old bone's;
// the root takes the old root's pose and each new bone its old bone's, posed
// with IK muted, and the new effector hangs under the last new bone.
// upperNew comes back index-aligned with upperOld, with an empty entry
// wherever the host created no element; newUpperRoot and newUpperEffector
// receive the new root and effector; newUpperEffector is empty when the
// host would not hang it under the last bone. Linear in the number of bones.
void BuildUpperChain(XSI::X3DObject& newUpperRoot, XSI::CRefArray& upperNew,
                     const XSI::CRefArray& upperOld, XSI::CRef& newUpperEffector);

}  // namespace orvane
