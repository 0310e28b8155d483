// Rebinding recorded meshes to the elements that replace a split chain, with
// every recorded weight carried over unchanged, and the undo of a rebind.
#include "envelope/EnvelopeRebind.h"

#include <utility>

#include "binding/ModuleLog.h"
#include "binding/ScriptLine.h"
#include "chain/ElementIndex.h"

namespace orvane {

using namespace XSI;

namespace {

CString Number(size_t n) { return CString(std::to_wstring(n).c_str()); }

// What a mesh holds when a series of envelopes stopped half-way: the first
// `complete` of them with their weights, and maybe one more with the host's
// own weights.
CString Holding(const CString& mesh, size_t complete, size_t of, bool hostWeights,
                const wchar_t* which) {
  const CString kind = CString(L" ") + CString(which) + CString(L" envelope");
  if (complete == 0) {
    if (!hostWeights) return Quoted(mesh) + CString(L" has no envelope");
    return Quoted(mesh) + CString(L" holds only its first") + kind +
           CString(L", with the host's default weights");
  }
  CString text = Quoted(mesh) + CString(L" holds the first ") + Number(complete) +
                 CString(L" of its ") + Number(of) + kind + CString(L"s with their weights");
  if (hostWeights) text += CString(L", and the next with the host's default weights");
  return text;
}

}  // namespace

bool RebindEnvelopesOfChain(const Snapshots& snapshots, const ChainRoot& oldRoot,
                            const CRefArray& newElements, const CRefArray& oldElements,
                            const CRefArray& extraDeformers, CString& failure) {
  for (const auto& snapshot : snapshots) {
    if (snapshot && snapshot->IsBoundToChain(oldRoot)) {
      if (!snapshot->Rebind(newElements, oldElements, extraDeformers, failure)) return false;
    }
  }
  return true;
}

bool RevertEnvelopes(const Snapshots& snapshots, CString& failure) {
  bool all = true;
  for (size_t i = snapshots.size(); i-- > 0;) {
    if (!snapshots[i]) continue;
    CString held;
    if (!snapshots[i]->Revert(held)) {
      failure += (all ? CString() : CString(L"; ")) + held;
      all = false;
    }
  }
  return all;
}

void CommitEnvelopes(const Snapshots& snapshots) {
  for (const auto& snapshot : snapshots) {
    if (snapshot) snapshot->Commit();
  }
}

bool EnvelopeSnapshot::Rebind(const CRefArray& newElements, const CRefArray& oldElements,
                              const CRefArray& extraDeformers, CString& failure) {
  // One target list per envelope: its recorded deformers position by
  // position, each old chain element replaced by its counterpart, then the
  // extras when the envelope used the chain at all.
  const ElementIndex index(oldElements);
  std::vector<CRefArray> targets;
  targets.reserve(envelopes.size());
  for (const RecordedEnvelope& recorded : envelopes) {
    const LONG oldCount = recorded.deformers.GetCount();
    CRefArray target(oldCount);
    bool usesChain = false;
    for (LONG k = 0; k < oldCount; ++k) {
      const LONG j = index.Of(recorded.deformers[k]);
      target[k] = j >= 0 ? newElements[j] : recorded.deformers[k];
      usesChain = usesChain || j >= 0;
    }
    if (usesChain) {
      for (LONG i = 0; i < extraDeformers.GetCount(); ++i) target.Add(extraDeformers[i]);
    }
    targets.push_back(std::move(target));
  }

  const CString name = X3DObject(mesh).GetFullName();
  std::vector<RecordedEnvelope> applied;
  CString heldNow;
  const Outcome outcome = ApplyEnvelopes(targets, envelopes, false, applied, heldNow);
  if (outcome == Outcome::Applied) {
    previous_ = std::move(envelopes);
    holdsPrevious_ = true;
    envelopes = std::move(applied);
    return true;
  }
  if (outcome == Outcome::NotRemoved) {
    failure = CString(L"the envelopes of ") + Quoted(name) +
              CString(L" could not be removed; they stay as they were");
    return false;
  }
  // The old envelopes are gone and the new ones are not all there: put the
  // recorded ones back, each host call tried twice. Should that fail too,
  // the recorded envelopes are held as if rebound, so that the undo of the
  // split tries again and reports what the mesh holds.
  std::vector<CRefArray> recordedTargets;
  for (const RecordedEnvelope& recorded : envelopes) recordedTargets.push_back(recorded.deformers);
  std::vector<RecordedEnvelope> restored;
  CString restoredNow;
  failure = CString(L"the envelopes of ") + Quoted(name) +
            CString(L" could not be moved to the new chains");
  const Outcome back = ApplyEnvelopes(recordedTargets, envelopes, true, restored, restoredNow);
  if (back != Outcome::Applied) {
    heldNow_ = back == Outcome::NotRemoved ? heldNow : restoredNow;
    previous_ = std::move(envelopes);
    holdsPrevious_ = true;
    envelopes = std::move(restored);
  }
  return false;
}

void EnvelopeSnapshot::Commit() {
  rebound = rebound || holdsPrevious_;
  previous_.clear();
  holdsPrevious_ = false;
  heldNow_ = CString();
}

bool EnvelopeSnapshot::Revert(CString& failure) {
  if (!holdsPrevious_) return true;
  std::vector<CRefArray> targets;
  for (const RecordedEnvelope& recorded : previous_) targets.push_back(recorded.deformers);
  std::vector<RecordedEnvelope> restored;
  const Outcome outcome = ApplyEnvelopes(targets, previous_, true, restored, failure);
  if (outcome == Outcome::NotRemoved) {
    failure = heldNow_.IsEmpty() ? Quoted(X3DObject(mesh).GetFullName()) +
                                       CString(L" keeps its envelopes on the new chains")
                                 : heldNow_;
    return false;
  }
  if (outcome != Outcome::Applied) return false;
  envelopes = std::move(previous_);
  holdsPrevious_ = false;  // undone, so not counted as rebound
  Commit();
  return true;
}

EnvelopeSnapshot::Outcome EnvelopeSnapshot::ApplyEnvelopes(
    const std::vector<CRefArray>& targets, const std::vector<RecordedEnvelope>& recorded,
    bool retry, std::vector<RecordedEnvelope>& applied, CString& heldNow) {
  Application application;
  X3DObject meshObject(mesh);
  const CString name = meshObject.GetFullName();
  const wchar_t* which = retry ? L"recorded" : L"new";
  const CString removeLine = ScriptLine(kRemoveFlexEnv, name);
  bool removed = RunScriptLine(application, removeLine).GetCode() == CStatus::OK;
  if (!removed && retry) removed = RunScriptLine(application, removeLine).GetCode() == CStatus::OK;
  if (!removed) return Outcome::NotRemoved;

  for (size_t i = 0; i < targets.size(); ++i) {
    const CRefArray& target = targets[i];
    const CDoubleArray& weights = recorded[i].weights;
    Envelope envelope;
    bool made = meshObject.ApplyEnvelope(target, siNode, siNode, envelope).Succeeded() &&
                envelope.IsValid();
    if (!made && retry) {
      made = meshObject.ApplyEnvelope(target, siNode, siNode, envelope).Succeeded() &&
             envelope.IsValid();
    }
    if (!made) {
      heldNow = Holding(name, i, targets.size(), false, which);
      return Outcome::Failed;
    }

    CClusterPropertyElementArray property = envelope.GetWeights(kEnvelopeTime);
    const LONG elementCount = envelope.GetElements(kEnvelopeTime).GetCount();
    CRefArray newDeformers = envelope.GetDeformers();
    const LONG newCount = newDeformers.GetCount();
    const LONG oldCount = recorded[i].deformers.GetCount();

    // Never read past the recorded weights, nor write past the working ones.
    // When the recorded weights cover every element, each working value is
    // written below, so a fresh array takes the place of the host's; an
    // element without recorded values keeps the host's weights (read back),
    // so that it stays skinned.
    const LONG recordedElements = oldCount > 0 ? weights.GetCount() / oldCount : 0;
    const bool covered = elementCount > 0 && recordedElements >= elementCount;
    CDoubleArray working = covered ? CDoubleArray(elementCount * newCount) : property.GetArray();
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

    bool written = property.PutArray(working).Succeeded();
    if (!written && retry) written = property.PutArray(working).Succeeded();
    if (!written) {
      heldNow = Holding(name, i, targets.size(), true, which);
      return Outcome::Failed;
    }
    RecordedEnvelope now;
    now.deformers = newDeformers;
    now.bindPoses.reserve(static_cast<size_t>(newCount > 0 ? newCount : 0));
    for (LONG n = 0; n < newCount; ++n) {
      now.bindPoses.push_back(envelope.GetDeformerBindPose(newDeformers[n]));
    }
    now.weights = std::move(working);
    applied.push_back(std::move(now));
  }
  return Outcome::Applied;
}

}  // namespace orvane
