// Rebinding recorded meshes to the elements that replace a split chain, with
// every recorded weight carried over unchanged.
#include "envelope/EnvelopeSnapshot.h"
#include "job/SplitJob.h"
#include "plugin/ScriptLine.h"

namespace orvane {

using namespace XSI;

bool SplitJob::RebindEnvelopesOfChain(const ChainRoot& oldRoot, const CRefArray& newElements,
                                      const CRefArray& oldElements,
                                      const CRefArray& extraDeformers) {
  bool allRebound = true;
  for (auto& snapshot : snapshots) {
    if (snapshot && snapshot->IsBoundToChain(oldRoot)) {
      allRebound = snapshot->Rebind(newElements, oldElements, extraDeformers) && allRebound;
    }
  }
  return allRebound;
}

bool EnvelopeSnapshot::Rebind(const CRefArray& newElements, const CRefArray& oldElements,
                              const CRefArray& extraDeformers) {
  // The target list: the recorded deformers position by position, each old
  // chain element replaced by its counterpart, then the extras.
  const LONG oldCount = deformers.GetCount();
  CRefArray target(oldCount);
  for (LONG k = 0; k < oldCount; ++k) target[k] = deformers[k];
  for (LONG i = 0; i < extraDeformers.GetCount(); ++i) target.Add(extraDeformers[i]);
  for (LONG k = 0; k < oldCount; ++k) {
    for (LONG j = 0; j < oldElements.GetCount(); ++j) {
      if (oldElements[j] == deformers[k]) {
        target[k] = newElements[j];
        break;
      }
    }
  }

  const Outcome outcome = ApplyCarriedOver(target);
  if (outcome == Outcome::Applied) return true;
  const CString name = X3DObject(mesh).GetFullName();
  if (outcome == Outcome::Failed) {
    // The old envelope is gone and no new one took its place: put the
    // recorded one back, so the mesh keeps its weights on the old chain.
    if (ApplyCarriedOver(deformers) != Outcome::Applied) {
      LogError(CString(L"the envelope of \"") + name +
               CString(L"\" could not be restored; its weights are kept only by this run."));
      return false;
    }
  }
  LogError(CString(L"could not rebind the envelope of \"") + name +
           CString(L"\" to the new chains; it stays on the old chain."));
  return false;
}

EnvelopeSnapshot::Outcome EnvelopeSnapshot::ApplyCarriedOver(const CRefArray& target) {
  Application application;
  X3DObject meshObject(mesh);
  CScriptErrorDescriptor removed =
      RunScriptLine(application, ScriptLine(kRemoveFlexEnv, meshObject.GetFullName()));
  if (removed.GetCode() != CStatus::OK) return Outcome::NotRemoved;

  Envelope envelope;
  CStatus applied = meshObject.ApplyEnvelope(target, siNode, siNode, envelope);
  if (!applied.Succeeded() || !envelope.IsValid()) return Outcome::Failed;

  CClusterPropertyElementArray property = envelope.GetWeights(kEnvelopeTime);
  CDoubleArray working = property.GetArray();
  const LONG elementCount = envelope.GetElements(kEnvelopeTime).GetCount();
  CRefArray newDeformers = envelope.GetDeformers();
  const LONG newCount = newDeformers.GetCount();
  const LONG oldCount = deformers.GetCount();

  // Never read past the recorded weights, nor write past the working ones:
  // an element without recorded values keeps the host's weights, so that it
  // stays skinned.
  const LONG recordedElements = oldCount > 0 ? weights.GetCount() / oldCount : 0;
  const LONG workingElements = newCount > 0 ? working.GetCount() / newCount : 0;
  const LONG elements = elementCount < workingElements ? elementCount : workingElements;
  const LONG carried = elements < recordedElements ? elements : recordedElements;

  for (LONG n = 0; n < newCount; ++n) {
    const long g = FindRefIndex(newDeformers[n], target);
    if (g == -1 || g >= oldCount) {
      for (LONG e = 0; e < carried; ++e) working[e * newCount + n] = 0.0;
    } else {
      for (LONG e = 0; e < carried; ++e) working[e * newCount + n] = weights[e * oldCount + g];
    }
  }

  if (!property.PutArray(working).Succeeded()) return Outcome::Failed;
  weights = working;
  deformers = newDeformers;
  return Outcome::Applied;
}

void EnvelopeSnapshot::LogError(const CString& message) const {
  Application().LogMessage(CString(L"Orvane: ") + message, siErrorMsg);
}

}  // namespace orvane
