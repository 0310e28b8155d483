#include "chain/ChainPrimitives.h"

namespace orvane {

using namespace XSI;

void GetBoneEndTransform(const X3DObject& bone, MATH::CTransformation& endTransform) {
  ChainBone chainBone(bone.GetRef());
  ChainRoot root = chainBone.GetRoot();
  CRefArray bones = root.GetBones();
  const LONG index = chainBone.GetIndex();
  const LONG count = bones.GetCount();
  X3DObject end;
  if (index >= 0 && index < count) {
    end = X3DObject(bones[index]);  // GetIndex counts from 1: position index is the next bone
  } else {
    end = X3DObject(root.GetEffector().GetRef());
  }
  endTransform = end.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
}

void SetChainIKMute(const ChainRoot& root, bool mute) {
  CRefArray bones = root.GetBones();
  if (bones.GetCount() == 0) return;
  X3DObject first(bones[0]);
  Property kinematicChain(first.GetProperties().GetItem(L"Kinematic Chain"));
  kinematicChain.PutParameterValue(L"muteikop", CValue(mute), kCurrentTime);
}

LONG GetChainType(const Joint& joint) {
  return static_cast<LONG>(joint.GetParameterValue(L"chntype", kCurrentTime));
}

}  // namespace orvane
