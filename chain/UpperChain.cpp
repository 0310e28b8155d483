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

  // built[i] is the new element made for upperOld[i]; it stays empty where
  // the host made none, so the caller can tell the build is incomplete.
  CRefArray built(n);
  built[0] = root.GetRef();
  if (n > 1 && root.GetBones().GetCount() > 0) built[1] = root.GetBones()[0];
  for (LONG i = 2; i < n; ++i) {
    GetBoneEndTransform(X3DObject(upperOld[i]), endPose);
    // A later bone's kind is read through a joint handle on the bone itself.
    const LONG boneChainType = GetChainType(Joint(ChainBone(upperOld[i]).GetRef()));
    ChainBone added;
    root.AddBone(endPose.GetTranslation(), boneChainType == 2 ? siChainBone3D : siChainBone2D, L"",
                 added);
    if (added.IsValid()) built[i] = added.GetRef();
  }

  // Posed while muted, so that the effector follows the last bone.
  SetChainIKMute(root, true);
  root.GetKinematics().GetGlobal().PutTransform(rootPose, kCurrentTime);
  for (LONG i = 1; i < n; ++i) {
    if (!built[i].IsValid()) continue;
    MATH::CTransformation pose =
        X3DObject(upperOld[i]).GetKinematics().GetGlobal().GetTransform(kCurrentTime);
    X3DObject(built[i]).GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }

  CRef effector = root.GetEffector().GetRef();
  CRefArray newBones = root.GetBones();
  if (newBones.GetCount() > 0) {
    CRefArray effectorList;
    effectorList.Add(effector);
    X3DObject(newBones[newBones.GetCount() - 1]).AddChild(effectorList);
  }

  upperNew = built;

  SetChainIKMute(root, false);
  newUpperRoot = root;
  newUpperEffector = effector;
}

}  // namespace orvane
