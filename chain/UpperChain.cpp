#include "chain/UpperChain.h"

#include "chain/ChainBuilding.h"
#include "chain/ChainPrimitives.h"

namespace orvane {

using namespace XSI;

void BuildUpperChain(X3DObject& newUpperRoot, CRefArray& upperNew, const CRefArray& upperOld,
                     CRef& newUpperEffector) {
  const LONG n = upperOld.GetCount();
  X3DObject oldRoot(upperOld[0]);
  X3DObject firstOldBone(upperOld[1]);
  X3DObject parent(oldRoot.GetParent());

  MATH::CTransformation rootPose = oldRoot.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
  // The first old bone alone decides the kind of the new chain.
  ChainRoot root = CreateChainFrom(parent, rootPose, firstOldBone);

  // built[i] is the new element made for upperOld[i]; it stays empty where
  // the host made none, so the caller can tell the build is incomplete.
  CRefArray built(n);
  built[0] = root.GetRef();
  built[1] = FirstBone(root);
  AddBonesFor(root, upperOld, 2, n, built);

  // Posed while muted, so that the effector follows the last bone; the
  // effector itself is not posed.
  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);
  PoseAsOld(built, upperOld, 1);
  CRef effector = root.GetEffector().GetRef();
  // A refused re-parenting leaves the effector under the new root, where the
  // lower chain must not hang: the build is then incomplete.
  const bool hung = HangEffectorUnderLastBone(root, effector);
  upperNew = built;
  SetChainIKMute(root, false);

  newUpperRoot = root;
  newUpperEffector = hung ? effector : CRef();
}

}  // namespace orvane
