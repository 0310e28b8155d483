/*
 * Reads where bones end and what type they are, and switches a chain's IK mute. A bone has no end
 * of its own here: its end is the pose of the element that follows it in the chain.
 */
#include "chain/ChainPrimitives.h"

namespace orvane {

using namespace XSI;

void GetBoneEndTransform(const X3DObject& bone, MATH::CTransformation& endTransform) {
  ChainRoot root = ChainBone(bone.GetRef()).GetRoot();
  GetBoneEndTransform(bone, root.GetBones(), root.GetEffector().GetRef(), endTransform);
}

void GetBoneEndTransform(const X3DObject& bone, const CRefArray& bones, const CRef& effector,
                         MATH::CTransformation& endTransform) {
  const LONG index = ChainBone(bone.GetRef()).GetIndex();
  const LONG count = bones.GetCount();
  X3DObject end;
  // In a chain of 3 bones, index 1 reads bones[1], the second bone, while index 3 is past the list
  // and falls to the effector.
  if (index >= 0 && index < count) {
    end = X3DObject(bones[index]);  // GetIndex counts from 1: position index is the next bone
  } else {
    end = X3DObject(effector);
  }
  endTransform = end.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
}

void SetChainIKMute(const ChainRoot& root, bool mute) {
  CRefArray bones = root.GetBones();
  if (bones.GetCount() == 0) return;
  X3DObject first(bones[0]);
  // The property is looked up on the first bone alone, so bones[0] must exist; the check above
  // ensures it.
  Property kinematicChain(first.GetProperties().GetItem(L"Kinematic Chain"));
  kinematicChain.PutParameterValue(L"muteikop", CValue(mute), kCurrentTime);
}

CRef FirstBone(const ChainRoot& root) {
  CRefArray bones = root.GetBones();
  return bones.GetCount() > 0 ? bones[0] : CRef();
}

LONG GetChainType(const Joint& joint) {
  return static_cast<LONG>(joint.GetParameterValue(L"chntype", kCurrentTime));
}

}  // namespace orvane
