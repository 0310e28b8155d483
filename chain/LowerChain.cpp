// SplitJob::BuildLowerChain: the chain that replaces the bones after the
// split bone and the old effector, built under the new upper effector.
#include "chain/ChainPrimitives.h"
#include "job/SplitJob.h"

namespace orvane {

using namespace XSI;

void SplitJob::BuildLowerChain(CRefArray& lowerNew, const CRefArray& lowerOld,
                               const X3DObject& newUpperRoot, CRef& newLowerRoot) {
  const LONG n = lowerOld.GetCount();
  X3DObject parent(ChainRoot(newUpperRoot.GetRef()).GetEffector().GetRef());
  X3DObject firstOldBone(lowerOld[0]);

  // The new root takes the new upper effector's pose, read now that the
  // upper chain is complete.
  MATH::CTransformation rootPose = parent.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
  MATH::CVector3 start = rootPose.GetTranslation();
  MATH::CTransformation endPose;
  GetBoneEndTransform(firstOldBone, endPose);
  MATH::CVector3 end = endPose.GetTranslation();

  const LONG chainType = GetChainType(ChainBone(lowerOld[0]).GetJoint());
  const MATH::CVector3 normal(0.0, 0.0, 1.0);
  ChainRoot root;
  if (chainType != 2) {
    parent.Add2DChain(start, end, normal, si2DChainAlignPlane, L"", root);
  } else {
    parent.Add3DChain(start, end, normal, L"", root);
  }

  // built[k] is the new element made for lowerOld[k], empty where the host
  // made none; the last entry is the new effector.
  CRefArray built(n);
  if (n > 1 && root.GetBones().GetCount() > 0) built[0] = root.GetBones()[0];
  // The old effector (last entry) gets no bone.
  for (LONG i = 1; i < n - 1; ++i) {
    GetBoneEndTransform(X3DObject(lowerOld[i]), endPose);
    const LONG boneChainType = GetChainType(Joint(ChainBone(lowerOld[i]).GetRef()));
    ChainBone added;
    root.AddBone(endPose.GetTranslation(), boneChainType == 2 ? siChainBone3D : siChainBone2D, L"",
                 added);
    if (added.IsValid()) built[i] = added.GetRef();
  }
  CRef effector = root.GetEffector().GetRef();
  built[n - 1] = effector;

  // The new bones, then the new effector, each posed as the old element it
  // replaces; the effector follows the last bone while the chain is muted.
  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);
  for (LONG k = 0; k < n; ++k) {
    if (!built[k].IsValid()) continue;
    MATH::CTransformation pose =
        X3DObject(lowerOld[k]).GetKinematics().GetGlobal().GetTransform(kCurrentTime);
    X3DObject(built[k]).GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }

  CRefArray newBones = root.GetBones();
  if (newBones.GetCount() > 0) {
    CRefArray effectorList;
    effectorList.Add(effector);
    X3DObject(newBones[newBones.GetCount() - 1]).AddChild(effectorList);
  }

  lowerNew = built;

  SetChainIKMute(root, false);
  newLowerRoot = root.GetRef();
}

}  // namespace orvane
