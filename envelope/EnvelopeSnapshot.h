// EnvelopeSnapshot: one mesh's first envelope as it was before a split, kept
// up to date by each rebind.
#pragma once

#include <memory>
#include <vector>

#include "binding/HostSdk.h"

namespace orvane {

class EnvelopeSnapshot {
 public:
  // Records mesh's first envelope: its deformers in envelope order and its
  // weights, element-major. A mesh without envelope gives two empty lists.
  explicit EnvelopeSnapshot(const XSI::CRef& mesh);
  // The same, with the mesh's envelopes already read.
  EnvelopeSnapshot(const XSI::CRef& mesh, const XSI::CRefArray& envelopes);

  // True when object is one of deformers.
  bool HasDeformer(const XSI::CRef& object) const;
  // True when any bone, the root or the effector of root's chain deforms
  // the mesh. The chain is read from the scene at the call; linear in the
  // number of deformers.
  bool IsBoundToChain(const XSI::ChainRoot& root) const;

  // Gives the mesh a new envelope whose deformers are the recorded ones with
  // each old chain element replaced by its new counterpart, plus the extra
  // deformers, and carries the recorded weights over column by column,
  // matched by object; the extras and any deformer the host added get 0.
  // The snapshot then describes the new envelope. False when the host would
  // not make the new envelope: the mesh then gets the recorded one back and
  // the snapshot is unchanged.
  bool Rebind(const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements,
              const XSI::CRefArray& extraDeformers);

  XSI::CRef mesh;
  XSI::CRefArray deformers;
  XSI::CDoubleArray weights;

 private:
  enum class Outcome { Applied, NotRemoved, Failed };
  // Replaces the mesh's envelopes by one on target, with the recorded
  // weights carried over; on success the snapshot takes the new envelope.
  Outcome ApplyCarriedOver(const XSI::CRefArray& target);
};

// Appends to snapshots one snapshot of the first envelope of every polygon
// mesh under the active scene root that has an envelope, in the order of the
// scene's recursive search. The caller owns the list. Linear in the scene.
void SnapshotEnvelopes(XSI::Application& application,
                       std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots);

}  // namespace orvane
