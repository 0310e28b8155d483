/*
 * Finds the position of an object in a list of chain elements. The constructor compares the list
 * with the chain once, and that result decides whether Of computes the position from the bone's
 * own index or scans.
 */
#include "chain/ElementIndex.h"

namespace orvane {

using namespace XSI;

bool IsElementOfChain(const CRef& object, const CRef& root) {
  ChainElement element(object);
  return element.IsValid() && element.GetRoot().GetRef() == root;
}

long FindRefIndex(const CRef& object, const CRefArray& list) {
  for (LONG i = 0; i < list.GetCount(); ++i) {
    if (list[i] == object) return i;
  }
  return -1;
}

ElementIndex::ElementIndex(const CRefArray& oldElements) : elements_(oldElements) {
  const LONG count = oldElements.GetCount();
  ChainRoot root(count > 0 ? oldElements[0] : CRef());
  if (!root.IsValid()) return;
  CRefArray bones = root.GetBones();
  // Root and effector account for the 2: a chain of 3 bones needs 5 entries. Any mismatch returns
  // with structural_ still false, which selects the scan.
  if (bones.GetCount() + 2 != count) return;
  for (LONG i = 0; i < bones.GetCount(); ++i) {
    if (!(oldElements[i + 1] == bones[i])) return;
  }
  if (!(oldElements[count - 1] == root.GetEffector().GetRef())) return;
  root_ = root.GetRef();
  structural_ = true;
}

LONG ElementIndex::Of(const CRef& object) const {
  const LONG count = elements_.GetCount();
  if (!structural_) return FindRefIndex(object, elements_);
  // The list holds exactly this chain's elements, each once.
  if (!IsElementOfChain(object, root_)) return -1;
  if (object == root_) return 0;
  if (object == elements_[count - 1]) return count - 1;
  const LONG j = ChainBone(object).GetIndex();
  // Bone indices start at 1 and the root fills position 0, so bone 2 stands at elements_[2]; the
  // comparison confirms it before the index is returned.
  return j > 0 && j < count - 1 && elements_[j] == object ? j : -1;
}

}  // namespace orvane
