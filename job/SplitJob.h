// SplitJob: the state of one execution of the command, and the operations
// that need it.
//
// A job is created empty, runs once and is destroyed: Run checks that
// something can be split, records the deformers' poses, resets the actor,
// saves the selection, snapshots every enveloped mesh, splits each pending
// object in turn, puts back the poses that the reset changed for the splits
// that were undone or refused (every pose when no split succeeded), and
// restores the selection. The members that build, split
// and rebind hand the job's state to the functions of chain/ and envelope/
// that do the work.
#pragma once

#include <memory>
#include <utility>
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
  // writes "Please select bone(s) to split." to the log; a list without a
  // bone that is not the last of its chain only writes "Nothing to split:
  // select bones that are not the last bone of their chain." and changes
  // nothing.
  void Run(const XSI::CRefArray& objects);
  void SaveSelection();
  void RestoreSelection();

  // Records every envelope of every enveloped polygon mesh, in the order of
  // the scene search, into snapshots (SnapshotEnvelopes of envelope/).
  void SnapshotEnvelopes();
  // The same for the meshes of that search, already found.
  void SnapshotEnvelopes(const XSI::CRefArray& meshes);

  // Records the global pose of every deformer of every envelope of meshes,
  // parents before children, into deformerPoses.
  void RecordDeformerPoses(const XSI::CRefArray& meshes);
  // Puts every recorded pose back, in the recorded order.
  void RestoreDeformerPoses();
  // Marks for RestoreUndonePoses the recorded poses of the split of object's
  // chain that was undone or refused: its elements, the deformers in its
  // root's branch and every deformer of the meshes bound to it. Linear in
  // the recorded poses times the deformers of those meshes.
  void MarkPosesOfUndoneSplit(const XSI::CRef& object);
  // Puts back, in the recorded order, every marked pose, except on a
  // deformer of a mesh that a kept split re-enveloped: that mesh was bound
  // again with the deformer where it stands.
  void RestoreUndonePoses();

  // Splits the chain of object after it when object is a chain bone that is
  // not its chain's last; passes over anything else (SplitBone of chain/).
  // Rewrites pendingBones and savedSelection where they name old elements,
  // rebinds through RebindEnvelopesOfChain, counts a split in splitCount,
  // and sets splitFailed when the split was undone.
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

  // True when every envelope bound to the old chain can be rebuilt at its
  // own bind poses (CheckBindPoses of envelope/); failure says why not.
  bool CheckBindPoses(const XSI::ChainRoot& oldRoot, XSI::CString& failure) const;

  // Rebinds every snapshot bound to the old chain to the new elements, in
  // snapshot order, up to the first mesh that could not be rebound (which
  // then has its recorded envelopes back); failure says which. The rebinds
  // are held until the split commits or reverts them.
  bool RebindEnvelopesOfChain(const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                              const XSI::CRefArray& oldElements,
                              const XSI::CRefArray& extraDeformers, XSI::CString& failure);
  bool RebindEnvelopesOfChain(const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                              const XSI::CRefArray& oldElements,
                              const XSI::CRefArray& extraDeformers);

  XSI::Application application;
  XSI::CRefArray pendingBones;
  XSI::CRefArray savedSelection;
  bool savedAsBranch = false;
  std::vector<std::unique_ptr<EnvelopeSnapshot>> snapshots;
  // Every deformer's global pose before the actor was reset.
  std::vector<std::pair<XSI::CRef, XSI::MATH::CTransformation>> deformerPoses;
  // For each entry of deformerPoses, whether a split that was undone or
  // refused needs it back.
  std::vector<bool> undonePoses;
  // Set when a split of this run was undone; the command then reports
  // failure.
  bool splitFailed = false;
  // The splits of this run that succeeded.
  long splitCount = 0;
};

}  // namespace orvane
