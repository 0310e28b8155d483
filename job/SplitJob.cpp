/*
 * Runs the splitting of the selected bones from start to end and puts the scene's poses and the
 * selection back in order afterwards. Run records deformer poses, resets the actor, saves the
 * selection, takes envelope snapshots and then works through the pending bones one at a time. The
 * order matters, since the reset and the splits change what the earlier steps record. Each split
 * gets callbacks into the shared snapshots, and its outcome decides which recorded poses are
 * restored. The remaining members pass the job's own lists to the free functions that do the work.
 */
#include "job/SplitJob.h"

#include <algorithm>

#include "binding/ScriptLine.h"
#include "chain/ElementIndex.h"
#include "chain/LowerChain.h"
#include "chain/SplitBone.h"
#include "chain/UpperChain.h"
#include "envelope/BindPoseCheck.h"
#include "envelope/EnvelopeRebind.h"

namespace orvane {

using namespace XSI;

SplitJob::SplitJob() = default;

SplitJob::~SplitJob() {
  // The standard does not fix the order in which clear destroys a vector's elements; this loop
  // releases the snapshots from first to last.
  for (auto& snapshot : snapshots) snapshot.reset();
  snapshots.clear();
}

void SplitJob::Run(const CRefArray& objects) {
  if (!(objects.GetCount() > 0)) {
    application.LogMessage(L"Please select bone(s) to split.", siInfoMsg);
    return;
  }
  // Checked by reads only: with nothing that can split, the actor is not
  // reset and the scene and the selection stay untouched.
  bool splittable = false;
  // Stops at the first bone that can be split; one is enough to go on.
  for (LONG i = 0; i < objects.GetCount() && !splittable; ++i) {
    splittable = IsSplittableBone(objects[i]);
  }
  if (!splittable) {
    application.LogMessage(
        L"Nothing to split: select bones that are not the last bone of their chain.", siInfoMsg);
    return;
  }
  pendingBones = objects;
  // The scene is searched for meshes once: the reset moves deformers, it
  // neither adds nor removes meshes.
  const CRefArray meshes = FindPolygonMeshes(application);
  // Must come before the reset, which moves the deformers: these are the poses to return to. The
  // snapshots are taken after it and so see the reset actor.
  RecordDeformerPoses(meshes);
  RunScriptLine(application, ScriptLine(kResetActor));
  // Saved before the first split, because the splits replace references to old elements in
  // savedSelection as they do in pendingBones.
  SaveSelection();
  SnapshotEnvelopes(meshes);
  // The count is read before every pass: a split rewrites pending entries
  // in place (never adds any), so a second bone of a split chain is taken
  // in the new chain that now holds it.
  while (pendingBones.GetCount() > 0) {
    // A copy, since the array entry is erased on the next line. Removing it before the split
    // guarantees that the loop gets shorter whatever the outcome.
    CRef object = pendingBones[0];
    pendingBones.Remove(object);
    SplitBone(object);
  }
  // A run that split nothing leaves every pose as it found it; otherwise
  // each split that was undone or refused gets its own poses back.
  if (splitCount == 0) {
    RestoreDeformerPoses();
  } else {
    RestoreUndonePoses();
  }
  RestoreSelection();
}

void SplitJob::SaveSelection() {
  savedSelection = application.GetSelection().GetArray();
  if (savedSelection.GetCount() > 0) {
    // The first item's flag stands for the whole selection.
    savedAsBranch = ProjectItem(savedSelection[0]).GetSelected(siBranch);
  }
}

void SplitJob::RestoreSelection() {
  Selection selection = application.GetSelection();
  selection.Clear();
  // A branch selection is restored through its first item alone; otherwise the items are added one
  // by one as nodes.
  if (savedAsBranch) {
    selection.Add(savedSelection[0], siSelectBranch);
    return;
  }
  for (long i = 0; i < savedSelection.GetCount(); ++i) {
    selection.Add(savedSelection[i], siSelectNode);
  }
}

void SplitJob::SnapshotEnvelopes() { orvane::SnapshotEnvelopes(application, snapshots); }

void SplitJob::SnapshotEnvelopes(const CRefArray& meshes) {
  orvane::SnapshotEnvelopes(meshes, snapshots);
}

void SplitJob::RecordDeformerPoses(const CRefArray& meshes) {
  // Each deformer with its depth, so that parents are put back before their
  // children (a child keeps its local pose when its parent moves). A
  // deformer of several envelopes is listed once per envelope: putting the
  // same pose twice, at the same depth, changes nothing.
  std::vector<std::pair<long, CRef>> found;
  for (LONG m = 0; m < meshes.GetCount(); ++m) {
    CRefArray envelopes = X3DObject(meshes[m]).GetEnvelopes();
    for (LONG e = 0; e < envelopes.GetCount(); ++e) {
      CRefArray deformers = Envelope(envelopes[e]).GetDeformers();
      for (LONG d = 0; d < deformers.GetCount(); ++d) {
        // Depth is the number of ancestors: the loop climbs until GetParent gives an invalid
        // reference, so a deformer with two objects above it gets 2.
        long depth = 0;
        for (CRef p = SIObject(deformers[d]).GetParent(); p.IsValid();
             p = SIObject(p).GetParent()) {
          ++depth;
        }
        found.emplace_back(depth, deformers[d]);
      }
    }
  }
  // Stable, so deformers of equal depth stay in the order in which they were found.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& f : found) {
    deformerPoses.emplace_back(
        f.second, X3DObject(f.second).GetKinematics().GetGlobal().GetTransform(kCurrentTime));
  }
}

void SplitJob::RestoreDeformerPoses() {
  for (const auto& [deformer, pose] : deformerPoses) {
    X3DObject object(deformer);
    // Bones replaced by a split no longer exist, so dead references are passed over.
    if (object.IsValid()) object.GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }
}

// Marks the recorded poses that a failed split may have disturbed; RestoreUndonePoses puts them
// back at the end of the run. If the bone or its chain root is no longer valid, nothing is marked.
void SplitJob::MarkPosesOfUndoneSplit(const CRef& object) {
  ChainBone bone(object);
  if (!bone.IsValid()) return;
  const ChainRoot root = bone.GetRoot();
  if (!root.IsValid()) return;
  std::vector<const EnvelopeSnapshot*> bound;
  for (const auto& snapshot : snapshots) {
    if (snapshot && snapshot->IsBoundToChain(root)) bound.push_back(snapshot.get());
  }
  // Marks run parallel to deformerPoses by index. The resize only adds false entries the first
  // time, so marks from earlier failures are kept.
  undonePoses.resize(deformerPoses.size(), false);
  for (size_t i = 0; i < deformerPoses.size(); ++i) {
    const CRef& deformer = deformerPoses[i].first;
    if (undonePoses[i] || !X3DObject(deformer).IsValid()) continue;
    // A pose belongs to the failed split if its deformer is an element of the chain, lies
    // somewhere below the chain's root, or deforms an envelope bound to that chain. The tests run
    // in this order and stop at the first that holds.
    bool own = IsElementOfChain(deformer, root.GetRef());
    for (CRef p = SIObject(deformer).GetParent(); !own && p.IsValid();
         p = SIObject(p).GetParent()) {
      own = p == root.GetRef();
    }
    for (size_t b = 0; !own && b < bound.size(); ++b) own = bound[b]->HasDeformer(deformer);
    undonePoses[i] = own;
  }
}

void SplitJob::RestoreUndonePoses() {
  // undonePoses is empty when no split failed, and the second bound then skips the loop.
  for (size_t i = 0; i < deformerPoses.size() && i < undonePoses.size(); ++i) {
    if (!undonePoses[i]) continue;
    const auto& [deformer, pose] = deformerPoses[i];
    X3DObject object(deformer);
    if (!object.IsValid()) continue;
    bool kept = false;
    for (size_t s = 0; !kept && s < snapshots.size(); ++s) {
      // A deformer that also serves an envelope rebound by another split keeps its present pose;
      // moving it back would deform that mesh against its new binding.
      kept = snapshots[s] && snapshots[s]->rebound && snapshots[s]->HasDeformer(deformer);
    }
    if (!kept) object.GetKinematics().GetGlobal().PutTransform(pose, kCurrentTime);
  }
}

bool SplitJob::CheckBindPoses(const ChainRoot& oldRoot, CString& failure) const {
  return orvane::CheckBindPoses(snapshots, oldRoot, failure);
}

void SplitJob::SplitBone(const CRef& object) {
  // The callbacks capture this and work on the job's snapshots, so the split can check, rebind,
  // revert or commit envelopes without knowing the job.
  EnvelopeHandOver envelopes;
  envelopes.check = [this](const ChainRoot& oldRoot, CString& failure) {
    return CheckBindPoses(oldRoot, failure);
  };
  envelopes.rebind = [this](const ChainRoot& oldRoot, const CRefArray& newElements,
                            const CRefArray& oldElements, const CRefArray& extraDeformers,
                            CString& failure) {
    return RebindEnvelopesOfChain(oldRoot, newElements, oldElements, extraDeformers, failure);
  };
  envelopes.revert = [this](CString& failure) { return RevertEnvelopes(snapshots, failure); };
  envelopes.commit = [this]() { CommitEnvelopes(snapshots); };
  // Both lists are handed over by pointer so that the split can rewrite their entries in place.
  switch (orvane::SplitBone(application, object, {&pendingBones, &savedSelection}, envelopes)) {
    case SplitOutcome::Split:
      ++splitCount;
      break;
    case SplitOutcome::Failed:
      splitFailed = true;
      // Only a failed split marks poses; a bone that was merely not split does not.
      MarkPosesOfUndoneSplit(object);
      break;
    case SplitOutcome::NotSplit:
      break;
  }
}

void SplitJob::ReplaceReferences(const CRefArray& newElements, const CRefArray& oldElements) {
  orvane::ReplaceReferences({&pendingBones, &savedSelection}, newElements, oldElements);
}

void SplitJob::MoveChildren(const CRefArray& newElements, const CRefArray& oldElements) {
  orvane::MoveChildren(newElements, oldElements);
}

void SplitJob::BuildUpperChain(X3DObject& newUpperRoot, CRefArray& upperNew,
                               const CRefArray& upperOld, CRef& newUpperEffector) {
  orvane::BuildUpperChain(newUpperRoot, upperNew, upperOld, newUpperEffector);
}

void SplitJob::BuildLowerChain(CRefArray& lowerNew, const CRefArray& lowerOld,
                               const X3DObject& newUpperRoot, CRef& newLowerRoot) {
  orvane::BuildLowerChain(lowerNew, lowerOld, newUpperRoot, newLowerRoot);
}

bool SplitJob::RebindEnvelopesOfChain(const ChainRoot& oldRoot, const CRefArray& newElements,
                                      const CRefArray& oldElements, const CRefArray& extraDeformers,
                                      CString& failure) {
  return orvane::RebindEnvelopesOfChain(snapshots, oldRoot, newElements, oldElements,
                                        extraDeformers, failure);
}

bool SplitJob::RebindEnvelopesOfChain(const ChainRoot& oldRoot, const CRefArray& newElements,
                                      const CRefArray& oldElements,
                                      const CRefArray& extraDeformers) {
  // For callers that need only the result; the failure text is dropped.
  CString failure;
  return RebindEnvelopesOfChain(oldRoot, newElements, oldElements, extraDeformers, failure);
}

}  // namespace orvane
