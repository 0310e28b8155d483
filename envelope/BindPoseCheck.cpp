// The check that a split's envelopes can be bound again at their own bind
// poses.
#include "envelope/BindPoseCheck.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "binding/ModuleLog.h"
#include "chain/ElementIndex.h"

namespace orvane {

using namespace XSI;

namespace {

CString Number(size_t n) { return CString(std::to_wstring(n).c_str()); }

// "envelope 2 of "Skin"", or "the envelope of "Skin"" for a mesh's only one.
CString EnvelopeName(const EnvelopeSnapshot& snapshot, size_t e) {
  const CString mesh = Quoted(X3DObject(snapshot.mesh).GetFullName());
  if (snapshot.envelopes.size() == 1) return CString(L"the envelope of ") + mesh;
  // Envelope indexes count from 0 but are shown from 1, so e = 1 of a mesh with two envelopes
  // reads "envelope 2 of".
  return CString(L"envelope ") + Number(e + 1) + CString(L" of ") + mesh;
}

}  // namespace

bool PosesDiffer(const MATH::CTransformation& a, const MATH::CTransformation& b) {
  const double* x = a.GetMatrixValues();
  const double* y = b.GetMatrixValues();
  // Entries 12 to 14 of the matrix are the translation. The 1.0 keeps the tolerance from shrinking
  // to zero for poses at the scene's origin.
  const double size =
      1.0 + std::max(std::hypot(x[12], x[13], x[14]), std::hypot(y[12], y[13], y[14]));
  double most = 0.0;
  for (int i = 0; i < 16; ++i) most = std::max(most, std::fabs(x[i] - y[i]));
  // One tolerance serves all 16 entries, rotation and scale included: with the farther origin 999
  // units out, size is 1000 and entries may differ by up to 1e-6.
  return !(most <= 1e-9 * size);
}

bool CheckBindPoses(const Snapshots& snapshots, const ChainRoot& root, CString& failure) {
  for (const auto& snapshot : snapshots) {
    if (!snapshot || !snapshot->IsBoundToChain(root)) continue;
    for (size_t e = 0; e < snapshot->envelopes.size(); ++e) {
      const RecordedEnvelope& recorded = snapshot->envelopes[e];
      // Deformers outside the chain are compared too, because Rebind removes and reapplies the
      // mesh's whole set of envelopes.
      for (LONG d = 0; d < recorded.deformers.GetCount(); ++d) {
        X3DObject deformer(recorded.deformers[d]);
        // The size test keeps the bindPoses index below in range. An entry that fails either test
        // is passed over and does not refuse the split.
        if (!deformer.IsValid() || static_cast<size_t>(d) >= recorded.bindPoses.size()) continue;
        const MATH::CTransformation now =
            deformer.GetKinematics().GetGlobal().GetTransform(kCurrentTime);
        if (!PosesDiffer(now, recorded.bindPoses[static_cast<size_t>(d)])) continue;

        // The envelope whose bind pose the deformer does stand at, if any.
        CString other;
        // The search affects only the wording of failure, as the split is already refused here. It
        // covers all snapshots, including meshes not bound to this chain.
        for (const auto& s : snapshots) {
          for (size_t o = 0; s && o < s->envelopes.size() && other.IsEmpty(); ++o) {
            const long at = FindRefIndex(recorded.deformers[d], s->envelopes[o].deformers);
            // A negative index means that this envelope does not use the deformer.
            if (at >= 0 && static_cast<size_t>(at) < s->envelopes[o].bindPoses.size() &&
                !PosesDiffer(now, s->envelopes[o].bindPoses[static_cast<size_t>(at)])) {
              other = EnvelopeName(*s, o);
            }
          }
          if (!other.IsEmpty()) break;
        }
        const CString name = Quoted(deformer.GetFullName());
        const CString mesh = Quoted(X3DObject(snapshot->mesh).GetFullName());
        failure =
            EnvelopeName(*snapshot, e) + CString(L" binds ") + name +
            (other.IsEmpty() ? CString(L" at another pose than it stands at after the actor reset")
                             : CString(L" at another pose than ") + other +
                                   CString(L", whose pose the actor reset gave it")) +
            CString(L"; re-enveloping ") + mesh +
            CString(L" would bind it again there and move its points");
        return false;
      }
    }
  }
  // Also reached when no snapshot is bound to the chain; failure is then left untouched.
  return true;
}

}  // namespace orvane
