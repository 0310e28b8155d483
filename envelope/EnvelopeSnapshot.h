// EnvelopeSnapshot: every envelope of one mesh as it was before a split,
// kept up to date by each rebind, with the state before the last rebind held
// until the split is kept or undone.
#pragma once

#include <memory>
#include <vector>

#include "binding/HostSdk.h"

namespace orvane {

// One envelope of a mesh: its deformers in envelope order, each one's bind
// pose in this envelope at the same position, and its weights, element-major
// (element x deformer count + deformer position).
struct RecordedEnvelope {
  XSI::CRefArray deformers;
  std::vector<XSI::MATH::CTransformation> bindPoses;
  XSI::CDoubleArray weights;
};

// Reads the deformers, their bind poses and the weights of envelope.
// Linear in its deformers and weights.
RecordedEnvelope RecordEnvelope(const XSI::Envelope& envelope);

class EnvelopeSnapshot {
 public:
  // Records every envelope of mesh, in the order the host lists them. A mesh
  // without envelope gives an empty list.
  explicit EnvelopeSnapshot(const XSI::CRef& mesh);
  // The same, with the mesh's envelopes already read.
  EnvelopeSnapshot(const XSI::CRef& mesh, const XSI::CRefArray& envelopes);

  // True when object deforms any recorded envelope.
  bool HasDeformer(const XSI::CRef& object) const;
  // True when any bone, the root or the effector of root's chain deforms
  // any recorded envelope. The chain is read from the scene at the call;
  // linear in the number of deformers.
  bool IsBoundToChain(const XSI::ChainRoot& root) const;

  // Gives the mesh new envelopes, one per recorded envelope in order: in
  // each that uses an old chain element, every old element is replaced by
  // its new counterpart and the extra deformers are appended; the recorded
  // weights are carried over column by column, matched by object, and the
  // extras and any deformer the host added get 0. The snapshot then
  // describes the new envelopes and keeps the recorded ones until Commit or
  // Revert. False when the host would not make the new envelopes: the mesh
  // then gets the recorded ones back (each failing host call is tried a
  // second time) and the snapshot is unchanged; failure says why and what
  // the mesh holds now.
  bool Rebind(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements,
              const XSI::CRefArray& extraDeformers, XSI::CString& failure);
  // Forgets the envelopes held since the last Rebind; after a Commit that
  // kept a rebind, rebound is true.
  void Commit();
  // Gives the mesh back the envelopes it had before the last Rebind, with
  // their weights bit for bit, and the snapshot describes them again. False
  // when the host would not: failure then says what the mesh holds now.
  bool Revert(XSI::CString& failure);

  XSI::CRef mesh;
  std::vector<RecordedEnvelope> envelopes;
  // True once a split of the run has kept a rebind of this mesh.
  bool rebound = false;

 private:
  // Replaces every envelope of the mesh by one per target list, in order,
  // each with the weights of the recorded envelope at the same position
  // carried over column by column (target position k below the recorded
  // count stands for recorded column k). With retry, each failing host call
  // is made a second time. On success applied receives the new envelopes;
  // on Failed heldNow says what the mesh holds.
  enum class Outcome { Applied, NotRemoved, Failed };
  Outcome ApplyEnvelopes(const std::vector<XSI::CRefArray>& targets,
                         const std::vector<RecordedEnvelope>& recorded, bool retry,
                         std::vector<RecordedEnvelope>& applied, XSI::CString& heldNow);
  std::vector<RecordedEnvelope> previous_;
  bool holdsPrevious_ = false;
  // What the mesh holds when a failed Rebind could not put the recorded
  // envelopes back; empty otherwise.
  XSI::CString heldNow_;
};

// Appends to snapshots one snapshot of every polygon mesh under the active
// scene root that has an envelope, in the order of the scene's recursive
// search. The caller owns the list. Linear in the scene.
void SnapshotEnvelopes(XSI::Application& application,
                       std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots);
// The same for meshes already found by that search (FindPolygonMeshes).
void SnapshotEnvelopes(const XSI::CRefArray& meshes,
                       std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots);

// Every polygon mesh under the active scene root, in the order of the
// scene's recursive search. Linear in the scene.
XSI::CRefArray FindPolygonMeshes(XSI::Application& application);

}  // namespace orvane
