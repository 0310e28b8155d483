// Envelope snapshots, and the search that takes them.
#include "envelope/EnvelopeSnapshot.h"

#include "chain/ElementIndex.h"

namespace orvane {

using namespace XSI;

// Copies the deformers, bind poses and weights of each envelope on a mesh into plain lists, so
// later questions about deformers are answered from the record. Both SnapshotEnvelopes overloads
// end in the constructor that takes envelopes already read, which passes each one to
// RecordEnvelope. HasDeformer and IsBoundToChain then scan those lists and stop at the first
// match.
EnvelopeSnapshot::EnvelopeSnapshot(const CRef& meshRef)
    : EnvelopeSnapshot(meshRef, X3DObject(meshRef).GetEnvelopes()) {}

EnvelopeSnapshot::EnvelopeSnapshot(const CRef& meshRef, const CRefArray& found) : mesh(meshRef) {
  for (LONG i = 0; i < found.GetCount(); ++i)
    envelopes.push_back(RecordEnvelope(Envelope(found[i])));
}

RecordedEnvelope RecordEnvelope(const Envelope& envelope) {
  RecordedEnvelope recorded;
  recorded.deformers = envelope.GetDeformers();
  recorded.bindPoses.reserve(static_cast<size_t>(recorded.deformers.GetCount()));
  for (LONG d = 0; d < recorded.deformers.GetCount(); ++d) {
    recorded.bindPoses.push_back(envelope.GetDeformerBindPose(recorded.deformers[d]));
  }
  // The array has meaning only beside the deformer list of the same envelope: with 3 deformers,
  // element 2's weight for deformer 1 is at 2 * 3 + 1 = 7.
  recorded.weights = envelope.GetWeights(kEnvelopeTime).GetArray();
  return recorded;
}

bool EnvelopeSnapshot::HasDeformer(const CRef& object) const {
  for (const RecordedEnvelope& e : envelopes) {
    // Index 0 is a match too, so only a negative result means absent.
    if (FindRefIndex(object, e.deformers) >= 0) return true;
  }
  return false;
}

bool EnvelopeSnapshot::IsBoundToChain(const ChainRoot& root) const {
  // The chain's elements (its bones, its root, its effector) are exactly the
  // chain elements whose root is root, so each deformer is tested once
  // instead of every element against every deformer.
  for (const RecordedEnvelope& e : envelopes) {
    for (LONG d = 0; d < e.deformers.GetCount(); ++d) {
      if (IsElementOfChain(e.deformers[d], root.GetRef())) return true;
    }
  }
  return false;
}

CRefArray FindPolygonMeshes(Application& application) {
  X3DObject sceneRoot = application.GetActiveSceneRoot();
  // Without the final true, only direct children of the scene root would be searched.
  return sceneRoot.FindChildren(L"", siPolyMeshType, CStringArray(), true);
}

void SnapshotEnvelopes(Application& application,
                       std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots) {
  SnapshotEnvelopes(FindPolygonMeshes(application), snapshots);
}

void SnapshotEnvelopes(const CRefArray& meshes,
                       std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots) {
  for (LONG i = 0; i < meshes.GetCount(); ++i) {
    // Read once here and handed on, since the one-argument constructor would query the mesh again.
    CRefArray envelopes = X3DObject(meshes[i]).GetEnvelopes();
    if (envelopes.GetCount() > 0) {
      // Held by pointer, so a snapshot keeps its address when the list grows.
      snapshots.push_back(std::make_unique<EnvelopeSnapshot>(meshes[i], envelopes));
    }
  }
}

}  // namespace orvane
