// Kinematic chains: root, bones, effector.
#pragma once

#include "XsiObjects.h"

namespace XSI {

class ChainBone;
class ChainEffector;

class ChainElement : public X3DObject {
 public:
  using X3DObject::X3DObject;
  ChainRoot GetRoot() const;
  ChainEffector GetEffector() const;

 protected:
  siClassID WrapperClass() const override { return siChainElementID; }
};

class ChainRoot : public ChainElement {
 public:
  using ChainElement::ChainElement;
  // The bones in chain order.
  CRefArray GetBones() const;
  // Appends a bone from the chain's tip to end (global), as a child of the
  // last bone, and moves the effector to end. Refuses a bone of zero length.
  CStatus AddBone(const MATH::CVector3& end, siChainBoneType boneType, const CString& name,
                  ChainBone& bone);

 protected:
  siClassID WrapperClass() const override { return siChainRootID; }
};

class ChainBone : public ChainElement {
 public:
  using ChainElement::ChainElement;
  // Position in the chain, counted from 1.
  LONG GetIndex() const;
  Joint GetJoint() const;

 protected:
  siClassID WrapperClass() const override { return siChainBoneID; }
};

class ChainEffector : public ChainElement {
 public:
  using ChainElement::ChainElement;

 protected:
  siClassID WrapperClass() const override { return siChainEffectorID; }
};

}  // namespace XSI
