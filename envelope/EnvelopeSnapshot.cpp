// Envelope snapshots, and SplitJob::SnapshotEnvelopes that takes them.
#include "envelope/EnvelopeSnapshot.h"

#include "job/SplitJob.h"

namespace orvane {

using namespace XSI;

EnvelopeSnapshot::EnvelopeSnapshot(const CRef& meshRef) : mesh(meshRef) {
  CRefArray envelopes = X3DObject(mesh).GetEnvelopes();
  if (envelopes.GetCount() == 0) return;
  Envelope envelope(envelopes[0]);
  deformers = envelope.GetDeformers();
  weights = envelope.GetWeights(kEnvelopeTime).GetArray();
}

bool EnvelopeSnapshot::HasDeformer(const CRef& object) const {
  for (LONG i = 0; i < deformers.GetCount(); ++i) {
    if (deformers[i] == object) return true;
  }
  return false;
}

bool EnvelopeSnapshot::IsBoundToChain(const ChainRoot& root) const {
  CRefArray elements = root.GetBones();
  elements.Add(root.GetRef());
  elements.Add(root.GetEffector().GetRef());
  for (LONG i = 0; i < elements.GetCount(); ++i) {
    if (HasDeformer(elements[i])) return true;
  }
  return false;
}

long FindRefIndex(const CRef& object, const CRefArray& list) {
  for (LONG i = 0; i < list.GetCount(); ++i) {
    if (list[i] == object) return i;
  }
  return -1;
}

void SplitJob::SnapshotEnvelopes() {
  X3DObject sceneRoot = application.GetActiveSceneRoot();
  CRefArray meshes = sceneRoot.FindChildren(L"", siPolyMeshType, CStringArray(), true);
  for (LONG i = 0; i < meshes.GetCount(); ++i) {
    if (X3DObject(meshes[i]).GetEnvelopes().GetCount() > 0) {
      snapshots.push_back(std::make_unique<EnvelopeSnapshot>(meshes[i]));
    }
  }
}

}  // namespace orvane
