// Rebinding recorded meshes to the elements that replace a split chain, with
// every recorded weight carried over unchanged.
#include "envelope/EnvelopeRebind.h"

#include <utility>

#include "binding/ModuleLog.h"
#include "binding/ScriptLine.h"
#include "chain/ElementIndex.h"

namespace orvane {

using namespace XSI;

bool RebindEnvelopesOfChain(const std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots,
                            const ChainRoot& oldRoot, const CRefArray& newElements,
                            const CRefArray& oldElements, const CRefArray& extraDeformers) {
  bool allRebound = true;
  for (const auto& snapshot : snapshots) {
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
  const ElementIndex index(oldElements);
  for (LONG k = 0; k < oldCount; ++k) {
    const LONG j = index.Of(deformers[k]);
    if (j >= 0) target[k] = newElements[j];
  }

  const Outcome outcome = ApplyCarriedOver(target);
  if (outcome == Outcome::Applied) return true;
  const CString name = X3DObject(mesh).GetFullName();
  if (outcome == Outcome::Failed) {
    // The old envelope is gone and no new one took its place: put the
    // recorded one back, so the mesh keeps its weights on the old chain.
    if (ApplyCarriedOver(deformers) != Outcome::Applied) {
      Application application;
      LogModuleError(
          application,
          CString(L"the envelope of \"") + name +
              CString(L"\" could not be restored; its weights are kept only by this run."));
      return false;
    }
  }
  Application application;
  LogModuleError(application, CString(L"could not rebind the envelope of \"") + name +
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

  // Each new column's recorded column, found once by object (-1: none, and
  // for the extras); then the elements are walked in memory order.
  std::vector<long> source(static_cast<size_t>(newCount > 0 ? newCount : 0));
  for (LONG n = 0; n < newCount; ++n) {
    const long g = FindRefIndex(newDeformers[n], target);
    source[static_cast<size_t>(n)] = g >= oldCount ? -1 : g;
  }
  for (LONG e = 0; e < carried; ++e) {
    double* out = &working[e * newCount];
    const double* in = &weights[e * oldCount];
    for (LONG n = 0; n < newCount; ++n) {
      const long g = source[static_cast<size_t>(n)];
      out[n] = g < 0 ? 0.0 : in[g];
    }
  }

  if (!property.PutArray(working).Succeeded()) return Outcome::Failed;
  weights = std::move(working);
  deformers = newDeformers;
  return Outcome::Applied;
}

}  // namespace orvane
