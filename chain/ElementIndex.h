// The element look-ups: whether an object belongs to a chain, and where it
// stands in a list of objects (any list, or an element correspondence list).
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// True when object is an element (root, bone or effector) of the chain whose
// root is root.
bool IsElementOfChain(const XSI::CRef& object, const XSI::CRef& root);

// Index of the first entry of list that is object; -1 when none is. Linear
// in the list's length: the one scan of a CRefArray the module writes.
long FindRefIndex(const XSI::CRef& object, const XSI::CRefArray& list);

// Answers "at which index of oldElements is this object first?" without a
// scan when oldElements is one chain's elements in chain order (its root,
// its bones, its effector), as a split's correspondence always is: the
// chain itself then gives the index. Any other list is scanned. The list
// must outlive the index and the chain must not change meanwhile.
class ElementIndex {
 public:
  explicit ElementIndex(const XSI::CRefArray& oldElements);
  // The lowest j with oldElements[j] == object, or -1.
  XSI::LONG Of(const XSI::CRef& object) const;

 private:
  const XSI::CRefArray& elements_;
  XSI::CRef root_;
  bool structural_ = false;
};

}  // namespace orvane
