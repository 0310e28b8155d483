// Whether the envelopes that a split would rebuild can be bound again where
// they were bound: the host binds a new envelope at the poses its deformers
// stand at, so an envelope whose deformer stands away from its bind pose
// would be bound again elsewhere and move its mesh's points.
#pragma once

#include "binding/HostSdk.h"
#include "envelope/EnvelopeRebind.h"

namespace orvane {

// True when every deformer of every recorded envelope of every snapshot
// bound to root's chain (all of such a mesh's envelopes, since the rebind
// rebuilds them all) stands at its bind pose in that envelope, to 1e-9 of
// the pose's size. Otherwise false, with failure naming the first mesh,
// envelope and deformer found, in snapshot and envelope order, and the
// envelope whose bind pose the deformer stands at, when one does. Reads
// only: one pose read per deformer of the bound meshes.
bool CheckBindPoses(const Snapshots& snapshots, const XSI::ChainRoot& root, XSI::CString& failure);

// True when the two poses differ by more than 1e-9 of their size (1 plus the
// larger distance of their origins from the scene's origin).
bool PosesDiffer(const XSI::MATH::CTransformation& a, const XSI::MATH::CTransformation& b);

}  // namespace orvane
