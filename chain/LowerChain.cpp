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

  // The old effector (last entry) gets no bone.
  for (LONG i = 1; i < n - 1; ++i) {
    GetBoneEndTransform(X3DObject(lowerOld[i]), endPose);
    const LONG boneChainType = GetChainType(Joint(ChainBone(lowerOld[i]).GetRef()));
    ChainBone added;
    root.AddBone(endPose.GetTranslation(), boneChainType == 2 ? siChainBone3D : siChainBone2D, L"",
                 added);
  }

  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);

  // The new bones, then the new effector, each posed as the old element it
  // replaces. With every bone built, element k takes lowerOld[k]; should the
  // host have built fewer, the effector still takes the old effector's pose.
  CRefArray elements = root.GetBones();
  const LONG boneCount = elements.GetCount();
  CRef effector = root.GetEffector().GetRef();
  elements.Add(effector);
  const LONG count = elements.GetCount();
  for (LONG k = 0; k < count; ++k) {
    const LONG source = k == count - 1 ? n - 1 : k;
    if (source >= n) continue;
    MATH::CTransformation pose =
        X3DObject(lowerOld[source]).GetKinematics().GetGlobal().GetTransform(kCurrentTime);
    X3DObject(elements[k]).GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }

  if (boneCount > 0) {
    CRefArray effectorList;
    effectorList.Add(effector);
    X3DObject(elements[count - 2]).AddChild(effectorList);
  }

  lowerNew.Resize(n);
  for (LONG k = 0; k < n - 1; ++k) lowerNew[k] = k < boneCount ? elements[k] : CRef();
  lowerNew[n - 1] = effector;

  SetChainIKMute(root, false);
  newLowerRoot = root.GetRef();
}

}  // namespace orvane
