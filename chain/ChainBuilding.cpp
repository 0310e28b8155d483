/*
 * Provides the steps for rebuilding part of an old chain as a new one. CreateChainFrom makes the
 * root and the first bone, AddBonesFor appends the rest, PoseAsOld copies the poses and
 * HangEffectorUnderLastBone moves the effector. The new elements are matched to the old ones by
 * index: built[i] stands for oldElements[i], and an empty entry marks an element that was not
 * made.
 */
#include "chain/ChainBuilding.h"

#include "chain/ChainPrimitives.h"

namespace orvane {

using namespace XSI;

ChainRoot CreateChainOfType(X3DObject& parent, const MATH::CVector3& start,
                            const MATH::CVector3& end, LONG chainType) {
  const MATH::CVector3 normal(0.0, 0.0, 1.0);
  ChainRoot root;
  if (chainType != 2) {
    parent.Add2DChain(start, end, normal, si2DChainAlignPlane, L"", root);
  } else {
    parent.Add3DChain(start, end, normal, L"", root);
  }
  return root;
}

ChainRoot CreateChainFrom(X3DObject& parent, const MATH::CTransformation& rootPose,
                          const X3DObject& firstOldBone) {
  const MATH::CVector3 start = rootPose.GetTranslation();
  MATH::CTransformation endPose;
  GetBoneEndTransform(firstOldBone, endPose);
  const MATH::CVector3 end = endPose.GetTranslation();
  const LONG chainType = GetChainType(ChainBone(firstOldBone.GetRef()).GetJoint());
  return CreateChainOfType(parent, start, end, chainType);
}

void AddBonesFor(ChainRoot& root, const CRefArray& oldElements, LONG first, LONG last,
                 CRefArray& built) {
  // An empty range must leave before oldElements[first] is read as a bone below.
  if (!(first < last)) return;
  // The old chain does not change while new chains are built: its bones are
  // read once, not once per bone.
  ChainRoot oldRoot = ChainBone(oldElements[first]).GetRoot();
  const CRefArray oldBones = oldRoot.GetBones();
  const CRef oldEffector = oldRoot.GetEffector().GetRef();
  MATH::CTransformation endPose;
  for (LONG i = first; i < last; ++i) {
    GetBoneEndTransform(X3DObject(oldElements[i]), oldBones, oldEffector, endPose);
    const LONG chainType = GetChainType(Joint(ChainBone(oldElements[i]).GetRef()));
    ChainBone added;
    root.AddBone(endPose.GetTranslation(), chainType == 2 ? siChainBone3D : siChainBone2D, L"",
                 added);
    // A bone that was not made leaves its slot untouched, so later entries keep their index.
    if (added.IsValid()) built[i] = added.GetRef();
  }
}

void PoseAsOld(const CRefArray& built, const CRefArray& oldElements, LONG first) {
  // Poses are written in list order, so with lists in chain order a parent is set before the child
  // that moves with it. The shorter list bounds the walk.
  for (LONG i = first; i < built.GetCount() && i < oldElements.GetCount(); ++i) {
    if (!built[i].IsValid()) continue;
    MATH::CTransformation pose =
        X3DObject(oldElements[i]).GetKinematics().GetGlobal().GetTransform(kCurrentTime);
    X3DObject(built[i]).GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }
}

bool HangEffectorUnderLastBone(const ChainRoot& root, const CRef& effector) {
  // Read at call time, so the bones must all have been added before, or the effector ends up under
  // a bone in mid-chain.
  CRefArray bones = root.GetBones();
  if (bones.GetCount() == 0) return false;
  CRefArray effectorList;
  effectorList.Add(effector);
  return X3DObject(bones[bones.GetCount() - 1]).AddChild(effectorList).Succeeded();
}

}  // namespace orvane
