#include "job/SplitJob.h"

#include "binding/ScriptLine.h"
#include "chain/LowerChain.h"
#include "chain/SplitBone.h"
#include "chain/UpperChain.h"
#include "envelope/EnvelopeRebind.h"

namespace orvane {

using namespace XSI;

SplitJob::SplitJob() = default;

SplitJob::~SplitJob() {
  for (auto& snapshot : snapshots) snapshot.reset();
  snapshots.clear();
}

void SplitJob::Run(const CRefArray& objects) {
  if (!(objects.GetCount() > 0)) {
    application.LogMessage(L"Please select bone(s) to split.", siInfoMsg);
    return;
  }
  pendingBones = objects;
  RunScriptLine(application, ScriptLine(kResetActor));
  SaveSelection();
  SnapshotEnvelopes();
  // The count is read before every pass: a split rewrites pending entries
  // in place (never adds any), so a second bone of a split chain is taken
  // in the new chain that now holds it.
  while (pendingBones.GetCount() > 0) {
    CRef object = pendingBones[0];
    pendingBones.Remove(object);
    SplitBone(object);
  }
  RestoreSelection();
}

void SplitJob::SaveSelection() {
  savedSelection = application.GetSelection().GetArray();
  if (savedSelection.GetCount() > 0) {
    savedAsBranch = ProjectItem(savedSelection[0]).GetSelected(siBranch);
  }
}

void SplitJob::RestoreSelection() {
  Selection selection = application.GetSelection();
  selection.Clear();
  if (savedAsBranch) {
    selection.Add(savedSelection[0], siSelectBranch);
    return;
  }
  for (long i = 0; i < savedSelection.GetCount(); ++i) {
    selection.Add(savedSelection[i], siSelectNode);
  }
}

void SplitJob::SnapshotEnvelopes() { orvane::SnapshotEnvelopes(application, snapshots); }

void SplitJob::SplitBone(const CRef& object) {
  const RebindEnvelopes rebind = [this](const ChainRoot& oldRoot, const CRefArray& newElements,
                                        const CRefArray& oldElements,
                                        const CRefArray& extraDeformers) {
    return RebindEnvelopesOfChain(oldRoot, newElements, oldElements, extraDeformers);
  };
  if (!orvane::SplitBone(application, object, {&pendingBones, &savedSelection}, rebind)) {
    splitFailed = true;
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
                                      const CRefArray& oldElements,
                                      const CRefArray& extraDeformers) {
  return orvane::RebindEnvelopesOfChain(snapshots, oldRoot, newElements, oldElements,
                                        extraDeformers);
}

}  // namespace orvane
