// The split of one chain after one of its bones, and the hand-over of the
// old chain's roles to the two new chains, kept whole or undone whole.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "binding/HostSdk.h"

namespace orvane {

// The envelope side of a split, supplied by the caller that owns the
// snapshots.
struct EnvelopeHandOver {
  // Checks, reading only, that the envelopes bound to oldRoot's chain can be
  // rebuilt where they were bound; false, with failure saying why, refuses
  // the split before anything changes. None: no check.
  std::function<bool(const XSI::ChainRoot& oldRoot, XSI::CString& failure)> check;
  // Rebinds every envelope bound to oldRoot's chain from oldElements to the
  // index-aligned newElements, with extraDeformers added; false, with
  // failure saying why, when a mesh could not be rebound.
  std::function<bool(const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                     const XSI::CRefArray& oldElements, const XSI::CRefArray& extraDeformers,
                     XSI::CString& failure)>
      rebind;
  // Gives every mesh rebound by this split its envelopes back; false, with
  // failure saying what each mesh that could not holds now.
  std::function<bool(XSI::CString& failure)> revert;
  // Keeps the rebinds of this split.
  std::function<void()> commit;
};

enum class SplitOutcome {
  NotSplit,  // nothing to split: not a chain bone, or the last bone
  Split,     // the chain was replaced by two new chains
  Failed,    // the split was undone (or could not be undone); one error line logged
};

// Splits the chain of object after it when object is a chain bone that is
// not its chain's last; passes over anything else. In order: builds the
// upper chain, then the lower one; rewrites the references lists
// (ReplaceReferences), hands the children over (MoveChildren), rebinds the
// envelopes, reads the old names, deletes the old chain and last gives each
// new element its old element's name.
//
// A split whose envelopes cannot be rebuilt where they were bound
// (envelopes.check) is refused before anything is built, with one error
// line. One split is one transaction: when the build is incomplete, a child
// cannot be moved, an envelope cannot be rebound or the old chain cannot be
// deleted, everything done so far is undone in reverse order (envelopes,
// children with their global poses, references, the new chains), nothing is
// renamed, and one error line names the bone, what failed and whether the
// chain was left as it was or what is left where. The lists are owned by
// the caller and must outlive the call. Linear in the chain's length plus
// the branch under its root.
SplitOutcome SplitBone(XSI::Application& application, const XSI::CRef& object,
                       const std::vector<XSI::CRefArray*>& references,
                       const EnvelopeHandOver& envelopes);

// True when object is a chain bone that is not the last of its chain. Reads
// only.
bool IsSplittableBone(const XSI::CRef& object);

// Overwrites each entry of each list, in list order, that is oldElements[j]
// (the first such j) with newElements[j].
void ReplaceReferences(const std::vector<XSI::CRefArray*>& references,
                       const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements);

// A child handed over, with the old element it came from.
using MovedChild = std::pair<XSI::CRef, XSI::CRef>;

// Hands the children of each oldElements[i], read at that moment, to
// newElements[i], in list order. Each child asked to move, with its old
// parent, is appended to asked when given.
void MoveChildren(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements,
                  std::vector<MovedChild>* asked = nullptr);

}  // namespace orvane
