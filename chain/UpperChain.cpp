// SplitJob::BuildUpperChain: the chain that replaces the old root and the
// bones down to the split bone, built beside the old chain.
#include "chain/ChainPrimitives.h"
#include "job/SplitJob.h"

namespace orvane {

using namespace XSI;

void SplitJob::BuildUpperChain(X3DObject& newUpperRoot, CRefArray& upperNew,
                               const CRefArray& upperOld, CRef& newUpperEffector) {
  const LONG n = upperOld.GetCount();
  X3DObject oldRoot(upperOld[0]);
  X3DObject firstOldBone(upperOld[1]);
  X3DObject parent(oldRoot.GetParent());

  MATH::CTransformation rootPose = oldRoot.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
  MATH::CVector3 start = rootPose.GetTranslation();
  MATH::CTransformation endPose;
  GetBoneEndTransform(firstOldBone, endPose);
  MATH::CVector3 end = endPose.GetTranslation();

  // The first old bone alone decides the kind of the new chain.
  const LONG chainType = GetChainType(ChainBone(upperOld[1]).GetJoint());
  const MATH::CVector3 normal(0.0, 0.0, 1.0);
  ChainRoot root;
  if (chainType != 2) {
    parent.Add2DChain(start, end, normal, si2DChainAlignPlane, L"", root);
  } else {
    parent.Add3DChain(start, end, normal, L"", root);
  }

  for (LONG i = 2; i < n; ++i) {
    GetBoneEndTransform(X3DObject(upperOld[i]), endPose);
    // A later bone's kind is read through a joint handle on the bone itself.
    const LONG boneChainType = GetChainType(Joint(ChainBone(upperOld[i]).GetRef()));
    ChainBone added;
    root.AddBone(endPose.GetTranslation(), boneChainType == 2 ? siChainBone3D : siChainBone2D, L"",
                 added);
  }

  // Posed while muted, so that the effector follows the last bone.
  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);
  CRefArray newBones = root.GetBones();
  const LONG boneCount = newBones.GetCount();
  for (LONG k = 0; k < boneCount && k + 1 < n; ++k) {
    MATH::CTransformation pose =
        X3DObject(upperOld[k + 1]).GetKinematics().GetGlobal().GetTransform(kCurrentTime);
    X3DObject(newBones[k]).GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }

  CRef effector = root.GetEffector().GetRef();
  if (boneCount > 0) {
    CRefArray effectorList;
    effectorList.Add(effector);
    X3DObject(newBones[boneCount - 1]).AddChild(effectorList);
  }

  // Index-aligned with upperOld; an element the host did not create stays
  // an empty reference, so the caller can tell the build is incomplete.
  upperNew.Resize(n);
  upperNew[0] = root.GetRef();
  for (LONG i = 1; i < n; ++i) upperNew[i] = i - 1 < boneCount ? newBones[i - 1] : CRef();

  SetChainIKMute(root, false);
  newUpperRoot = root;
  newUpperEffector = effector;
}

}  // namespace orvane
