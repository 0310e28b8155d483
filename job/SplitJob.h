// SplitJob: the state of one execution of the command, and the operations
// that need it.
//
// A job is created empty, runs once and is destroyed: Run resets the actor,
// saves the selection, snapshots every enveloped mesh, splits each pending
// object in turn and restores the selection. The members that build, split
// and rebind hand the job's state to the functions of chain/ and envelope/
// that do the work.
#pragma once

#include <memory>
#include <vector>

#include "binding/HostSdk.h"

namespace orvane {

class EnvelopeSnapshot;

class SplitJob {
 public:
  SplitJob();
  // Frees the snapshots in list order, then the selection lists.
  ~SplitJob();
  SplitJob(const SplitJob&) = delete;
  SplitJob& operator=(const SplitJob&) = delete;

  // Splits the chains of objects after their bones. An empty list only
  // writes "Please select bone(s) to split." to the log.
  void Run(const XSI::CRefArray& objects);
  void SaveSelection();
  void RestoreSelection();

  // Records the first envelope of every enveloped polygon mesh, in the order
  // of the scene search, into snapshots (SnapshotEnvelopes of envelope/).
  void SnapshotEnvelopes();

  // Splits the chain of object after it when object is a chain bone that is
  // not its chain's last; passes over anything else (SplitBone of chain/).
  // Rewrites pendingBones and savedSelection where they name old elements,
  // rebinds through RebindEnvelopesOfChain, and sets splitFailed when the
  // split was abandoned or its old chain kept.
  void SplitBone(const XSI::CRef& object);
  // Overwrites each entry of pendingBones, then of savedSelection, that is
  // oldElements[j] (the first such j) with newElements[j].
  void ReplaceReferences(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements);
  // Hands the children of each oldElements[i], read at that moment, to
  // newElements[i].
  void MoveChildren(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements);

  // Builds beside the old chain, under the old root's parent, a chain that
  // takes the place of upperOld (the old root, then the old bones down to
  // the split bone). upperNew comes back index-aligned with upperOld, with
  // an empty entry wherever the host created no element.
  void BuildUpperChain(XSI::X3DObject& newUpperRoot, XSI::CRefArray& upperNew,
                       const XSI::CRefArray& upperOld, XSI::CRef& newUpperEffector);
  // Builds under the new upper effector a chain that takes the place of
  // lowerOld (the bones after the split bone, then the old effector).
  // lowerNew comes back index-aligned with lowerOld, empty where missing.
  void BuildLowerChain(XSI::CRefArray& lowerNew, const XSI::CRefArray& lowerOld,
                       const XSI::X3DObject& newUpperRoot, XSI::CRef& newLowerRoot);

  // Rebinds every snapshot bound to the old chain to the new elements, in
  // snapshot order. False when a mesh could not be rebound (it then keeps
  // its old envelope, bound to the old chain).
  bool RebindEnvelopesOfChain(const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                              const XSI::CRefArray& oldElements,
                              const XSI::CRefArray& extraDeformers);

  XSI::Application application;
  XSI::CRefArray pendingBones;
  XSI::CRefArray savedSelection;
  bool savedAsBranch = false;
  std::vector<std::unique_ptr<EnvelopeSnapshot>> snapshots;
  // Set when a split of this run was abandoned or its old chain kept; the
  // command then reports failure.
  bool splitFailed = false;
};

}  // namespace orvane
