// The chain that replaces the bones after the split bone and the old
// effector.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// Builds under the effector of newUpperRoot's chain a chain that takes the
// place of lowerOld (the bones after the split bone, then the old effector).
// The new root takes the new upper effector's pose; each new bone, then the
// new effector, takes its old element's pose, with IK muted. lowerNew comes
// back index-aligned with lowerOld, empty where the host created nothing
// (the effector entry too when it could not be hung under the last bone);
// newLowerRoot receives the new root. Linear in the number of bones.
void BuildLowerChain(XSI::CRefArray& lowerNew, const XSI::CRefArray& lowerOld,
                     const XSI::X3DObject& newUpperRoot, XSI::CRef& newLowerRoot);

}  // namespace orvane
