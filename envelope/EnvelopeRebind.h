// Rebinding the recorded meshes of a run to the elements that replace a
// split chain, and keeping or undoing that rebind with the split.
#pragma once

#include <memory>
#include <vector>

#include "binding/HostSdk.h"
#include "envelope/EnvelopeSnapshot.h"

namespace orvane {

using Snapshots = std::vector<std::unique_ptr<EnvelopeSnapshot>>;

// Rebinds every snapshot bound to oldRoot's chain (EnvelopeSnapshot::Rebind)
// to newElements, index-aligned with oldElements, plus extraDeformers, in
// snapshot order; empty entries are passed over. Stops at the first mesh
// that could not be rebound: that mesh has its recorded envelopes back (or
// failure says what it holds), the meshes before it stay rebound until
// RevertEnvelopes. Linear in the recorded deformers.
bool RebindEnvelopesOfChain(const Snapshots& snapshots, const XSI::ChainRoot& oldRoot,
                            const XSI::CRefArray& newElements, const XSI::CRefArray& oldElements,
                            const XSI::CRefArray& extraDeformers, XSI::CString& failure);

// Gives every mesh rebound since the last CommitEnvelopes its envelopes back,
// in reverse snapshot order. False when a mesh could not get them back:
// failure then says, mesh by mesh, what each holds now.
bool RevertEnvelopes(const Snapshots& snapshots, XSI::CString& failure);

// Keeps every rebind since the last commit and frees what they replaced.
void CommitEnvelopes(const Snapshots& snapshots);

}  // namespace orvane
