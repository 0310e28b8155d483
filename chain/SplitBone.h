// The split of one chain after one of its bones, and the hand-over of the
// old chain's roles to the two new chains.
#pragma once

#include <functional>
#include <vector>

#include "binding/HostSdk.h"

namespace orvane {

// Rebinds every envelope bound to oldRoot's chain from oldElements to the
// index-aligned newElements, with extraDeformers added; false when a mesh
// could not be rebound (it then keeps its envelope on the old chain).
using RebindEnvelopes =
    std::function<bool(const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                       const XSI::CRefArray& oldElements, const XSI::CRefArray& extraDeformers)>;

// Splits the chain of object after it when object is a chain bone that is
// not its chain's last; passes over anything else (true). In order: builds
// the upper chain, then the lower one; when the host did not create every
// new element, deletes what was built, logs an error naming the bone and
// returns false with the old chain untouched. Otherwise rewrites the
// references lists (ReplaceReferences), hands the children over
// (MoveChildren), calls rebindEnvelopes once, then deletes the old chain
// unless an object is still in its branch or an envelope was not rebound,
// and last gives each new element its old element's name. False, with an
// error logged, when the old chain was kept or could not be deleted. The
// lists are owned by the caller and must outlive the call. Linear in the
// chain's length plus the branch under its root.
bool SplitBone(XSI::Application& application, const XSI::CRef& object,
               const std::vector<XSI::CRefArray*>& references,
               const RebindEnvelopes& rebindEnvelopes);

// Overwrites each entry of each list, in list order, that is oldElements[j]
// (the first such j) with newElements[j].
void ReplaceReferences(const std::vector<XSI::CRefArray*>& references,
                       const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements);

// Hands the children of each oldElements[i], read at that moment, to
// newElements[i], in list order.
void MoveChildren(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements);

}  // namespace orvane
