// The object wrappers of the scene: typed views built on a CRef.
//
// A wrapper is valid while its object exists and is of the wrapper's class
// (or a class below it). A call on an invalid wrapper changes nothing and
// returns a failing CStatus or an empty value.
#pragma once

#include <cfloat>

#include "XsiConstants.h"
#include "XsiMath.h"
#include "XsiRef.h"
#include "XsiStatus.h"
#include "XsiString.h"
#include "XsiValue.h"

namespace XSI {

class ChainRoot;
class Envelope;
class Kinematics;

class CBase {
 public:
  CBase() = default;
  explicit CBase(const CRef& ref) : ref_(ref) {}
  virtual ~CBase() = default;
  CBase(const CBase&) = default;
  CBase& operator=(const CBase&) = default;

  // True while the object exists and is of this wrapper's class.
  bool IsValid() const;
  const CRef& GetRef() const { return ref_; }
  // True when the object's class is classId or lies below it in the class
  // tree (a chain bone is a chain element is a 3D object).
  bool IsA(siClassID classId) const;
  siClassID GetClassID() const { return ref_.GetClassID(); }

 protected:
  // The class this wrapper stands for.
  virtual siClassID WrapperClass() const { return siUnknownClassID; }
  CRef ref_;
};

class SIObject : public CBase {
 public:
  using CBase::CBase;
  CString GetName() const;
  // Puts the name, made unique within the object's model (a taken name gets
  // the next free numbered form; '.' and control characters become '_').
  CStatus PutName(const CString& name);
  CString GetFullName() const;
  CString GetType() const;
  // The parent 3D object, or for a property or an envelope its owner.
  CRef GetParent() const;

 protected:
  siClassID WrapperClass() const override { return siSIObjectID; }
};

class ProjectItem : public SIObject {
 public:
  using SIObject::SIObject;
  CValue GetParameterValue(const CString& name, double time = DBL_MAX) const;
  CStatus PutParameterValue(const CString& name, const CValue& value, double time = DBL_MAX);
  // branchFlag 1: selected as a branch; 0: selected in any mode.
  bool GetSelected(LONG branchFlag = siNode) const;

 protected:
  siClassID WrapperClass() const override { return siProjectItemID; }
};

class Property : public ProjectItem {
 public:
  using ProjectItem::ProjectItem;

 protected:
  siClassID WrapperClass() const override { return siPropertyID; }
};

// A bone's joint. Also valid when built on the bone's own reference, which
// then reaches the bone's joint parameters.
class Joint : public ProjectItem {
 public:
  using ProjectItem::ProjectItem;

 protected:
  siClassID WrapperClass() const override { return siJointID; }
};

class SceneItem : public ProjectItem {
 public:
  using ProjectItem::ProjectItem;
  CRefArray GetProperties() const;
  // The envelopes deforming this object, in the order of application.
  CRefArray GetEnvelopes() const;
  CStatus ApplyEnvelope(const CRefArray& deformers, siBranchFlag branchDeformers,
                        siBranchFlag branchParent, Envelope& envelope);

 protected:
  siClassID WrapperClass() const override { return siSceneItemID; }
};

class KinematicState : public CBase {
 public:
  KinematicState() = default;
  KinematicState(const CRef& object, bool global) : CBase(object), global_(global) {}
  MATH::CTransformation GetTransform(double time = DBL_MAX) const;
  // Global: sets the object's global pose; its children keep their local
  // poses and so move with it. Local: sets the pose relative to the parent.
  CStatus PutTransform(const MATH::CTransformation& transform, double time = DBL_MAX);

 protected:
  siClassID WrapperClass() const override { return siX3DObjectID; }

 private:
  bool global_ = true;
};

class Kinematics : public CBase {
 public:
  using CBase::CBase;
  KinematicState GetGlobal() const { return KinematicState(ref_, true); }
  KinematicState GetLocal() const { return KinematicState(ref_, false); }

 protected:
  siClassID WrapperClass() const override { return siX3DObjectID; }
};

class X3DObject : public SceneItem {
 public:
  using SceneItem::SceneItem;
  Kinematics GetKinematics() const { return Kinematics(ref_); }
  // Direct children, in order.
  CRefArray GetChildren() const;
  // Descendants depth first, a parent before its children, children in
  // order. Empty name or type match all; families match when the object is
  // in any non-empty entry (a list without one matches all).
  CRefArray FindChildren(const CString& name, const CString& type, const CStringArray& families,
                         bool recursive = true) const;
  // Re-parents each entry in order under this object, keeping its global
  // pose. Refuses (and reports failure for) an entry that is empty, invalid,
  // would make a cycle, is a chain bone, or is a chain effector and this
  // object is not an element of the effector's chain.
  CStatus AddChild(const CRefArray& children);
  // Creates under this object a chain root at start, one bone from start to
  // end and an effector at end (start and end in global space).
  CStatus Add2DChain(const MATH::CVector3& start, const MATH::CVector3& end,
                     const MATH::CVector3& normal, si2DChainAlignType alignType,
                     const CString& name, ChainRoot& root);
  CStatus Add3DChain(const MATH::CVector3& start, const MATH::CVector3& end,
                     const MATH::CVector3& normal, const CString& name, ChainRoot& root);

 protected:
  siClassID WrapperClass() const override { return siX3DObjectID; }
};

class Model : public X3DObject {
 public:
  using X3DObject::X3DObject;

 protected:
  siClassID WrapperClass() const override { return siModelID; }
};

class Null : public X3DObject {
 public:
  using X3DObject::X3DObject;

 protected:
  siClassID WrapperClass() const override { return siNullID; }
};

}  // namespace XSI
