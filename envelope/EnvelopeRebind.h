// Rebinding the recorded meshes of a run to the elements that replace a
// split chain.
#pragma once

#include <memory>
#include <vector>

#include "binding/HostSdk.h"
#include "envelope/EnvelopeSnapshot.h"

namespace orvane {

// Rebinds every snapshot bound to oldRoot's chain (EnvelopeSnapshot::Rebind)
// to newElements, index-aligned with oldElements, plus extraDeformers, in
// snapshot order; empty entries are passed over. False when a mesh could
// not be rebound (it then keeps its old envelope, bound to the old chain);
// the other meshes are still rebound. Linear in the recorded deformers.
bool RebindEnvelopesOfChain(const std::vector<std::unique_ptr<EnvelopeSnapshot>>& snapshots,
                            const XSI::ChainRoot& oldRoot, const XSI::CRefArray& newElements,
                            const XSI::CRefArray& oldElements,
                            const XSI::CRefArray& extraDeformers);

}  // namespace orvane
