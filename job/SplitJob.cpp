#include "job/SplitJob.h"

#include "envelope/EnvelopeSnapshot.h"
#include "plugin/ScriptLine.h"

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

void SplitJob::LogError(const CString& message) {
  application.LogMessage(CString(L"Orvane: ") + message, siErrorMsg);
}

}  // namespace orvane
