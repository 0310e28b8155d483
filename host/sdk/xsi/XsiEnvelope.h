// Envelopes: skin deformation of a mesh by deformer objects.
#pragma once

#include "XsiObjects.h"

namespace XSI {

// The elements (points) of an envelope.
class CClusterElementArray {
 public:
  CClusterElementArray() = default;
  explicit CClusterElementArray(const CRef& envelope) : envelope_(envelope) {}
  LONG GetCount() const;

 private:
  CRef envelope_;
};

// The weights of an envelope: percentages, element-major (element x deformer
// count + deformer).
class CClusterPropertyElementArray {
 public:
  CClusterPropertyElementArray() = default;
  explicit CClusterPropertyElementArray(const CRef& envelope) : envelope_(envelope) {}
  // Number of elements.
  LONG GetCount() const;
  // Number of values per element (the deformer count).
  LONG GetValueSize() const;
  CDoubleArray GetArray() const;
  // Takes exactly elements x deformers values; otherwise fails and writes
  // nothing.
  CStatus PutArray(const CDoubleArray& values);

 private:
  CRef envelope_;
};

class Envelope : public ProjectItem {
 public:
  using ProjectItem::ProjectItem;
  CRefArray GetDeformers() const;
  CClusterPropertyElementArray GetWeights(double time = DBL_MAX) const;
  CClusterElementArray GetElements(double time = DBL_MAX) const;
  // The global pose deformer had when this envelope was applied (its bind
  // pose in this envelope); the identity when deformer is none of the
  // envelope's deformers or the envelope is invalid. Constant time after
  // the deformer is found in the envelope's list.
  MATH::CTransformation GetDeformerBindPose(const CRef& deformer) const;

 protected:
  siClassID WrapperClass() const override { return siEnvelopeID; }
};

}  // namespace XSI
