#include "chain/LowerChain.h"

#include "chain/ChainBuilding.h"
#include "chain/ChainPrimitives.h"

namespace orvane {

using namespace XSI;

void BuildLowerChain(CRefArray& lowerNew, const CRefArray& lowerOld, const X3DObject& newUpperRoot,
                     CRef& newLowerRoot) {
  const LONG n = lowerOld.GetCount();
  X3DObject parent(ChainRoot(newUpperRoot.GetRef()).GetEffector().GetRef());
  X3DObject firstOldBone(lowerOld[0]);

  // The new root takes the new upper effector's pose, read now that the
  // upper chain is complete.
  MATH::CTransformation rootPose = parent.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
  ChainRoot root = CreateChainFrom(parent, rootPose, firstOldBone);

  // built[k] is the new element made for lowerOld[k], empty where the host
  // made none; the old effector (last entry) gets the new effector, no bone.
  CRefArray built(n);
  built[0] = FirstBone(root);
  AddBonesFor(root, lowerOld, 1, n - 1, built);
  CRef effector = root.GetEffector().GetRef();
  built[n - 1] = effector;

  // The bones, then the effector, posed as the old elements they replace;
  // the effector follows the last bone while the chain is muted.
  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);
  PoseAsOld(built, lowerOld, 0);
  // A refused re-parenting leaves the effector under the new root: the
  // build is then incomplete.
  if (!HangEffectorUnderLastBone(root, effector)) built[n - 1] = CRef();
  lowerNew = built;
  SetChainIKMute(root, false);

  newLowerRoot = root.GetRef();
}

}  // namespace orvane
