/*
 * Copies the host's scene into plain data that outlives later changes to it. Capture walks the
 * scene once and sorts what it finds into chains, nulls and meshes. CapturePosed then completes
 * the same capture, finding meshes and deformers again by full name. It must come second, because
 * it fills entries that Capture made, and because a Capture taken from the posed scene would
 * record the test pose as rest.
 */
#include "runner/report/SceneCapture.h"

#include <algorithm>

#include "control/Host.h"
#include "runner/record/HostTypes.h"
#include "runner/report/TestPose.h"
#include "runner/report/Tree.h"

namespace orvane::runner {

namespace {

// The empty case returns before front(), which needs an element. The points (0,0,0) and (3,4,0)
// give 5; a single point gives 0.
double Diagonal(const std::vector<Eigen::Vector3d>& points) {
  if (points.empty()) return 0.0;
  Eigen::Vector3d lo = points.front(), hi = points.front();
  for (const Eigen::Vector3d& p : points) {
    lo = lo.cwiseMin(p);
    hi = hi.cwiseMax(p);
  }
  return (hi - lo).norm();
}

// Where a deformer hangs, and the effector that carries it.
DeformerCapture CaptureDeformer(const XSI::CRef& deformer) {
  DeformerCapture d;
  d.type = host::TypeOf(deformer);
  d.parent = host::FullName(host::Parent(deformer));
  d.rest = host::Global(deformer);
  // The scene root itself is left out, so a deformer directly below it has no ancestors.
  for (XSI::CRef at = host::Parent(deformer); host::Exists(at) && at != host::SceneRoot();
       at = host::Parent(at)) {
    d.ancestors.push_back(host::FullName(at));
  }
  // This walk starts at the deformer itself, so an effector used as a deformer is its own carrier.
  // The first effector met ends it.
  for (XSI::CRef at = deformer; host::Exists(at) && at != host::SceneRoot();
       at = host::Parent(at)) {
    if (host::TypeOf(at) != kEffectorType) continue;
    d.carrier = host::FullName(at);
    d.carrierParent = host::FullName(host::Parent(at));
    // back() needs a chain with at least one bone.
    d.carrierUnderLastBone = host::Parent(at) == host::Bones(host::ChainRootOf(at)).back();
    break;
  }
  return d;
}

}  // namespace

SceneCapture Capture() {
  SceneCapture capture;
  capture.tree = RenderTree(true);
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    const std::string type = host::TypeOf(ref);
    if (type == kChainRootType) {
      ChainCapture c;
      c.root = host::FullName(ref);
      c.rootAt = host::Global(ref).translation();
      for (const XSI::CRef& b : host::Bones(ref)) {
        c.bones.push_back(host::FullName(b));
        c.boneStarts.push_back(host::Global(b).translation());
        c.boneTips.push_back(host::BoneTip(b));
      }
      XSI::CRef eff = host::Effector(ref);
      c.effector = host::FullName(eff);
      c.effectorAt = host::Global(eff).translation();
      capture.chains.push_back(c);
    } else if (type == kNullType) {
      capture.nulls.push_back({host::FullName(ref), host::Global(ref).translation()});
    } else if (type == kMeshType) {
      MeshCapture m;
      m.name = host::FullName(ref);
      m.points = host::Points(ref).size();
      for (const XSI::CRef& envelope : host::Envelopes(ref)) {
        EnvelopeCapture& e = m.envelopes.emplace_back();
        for (const XSI::CRef& d : host::Deformers(envelope)) {
          // The three vectors grow together: index d means the same deformer in each of them.
          e.deformers.push_back(host::FullName(d));
          e.deformerChains.push_back(host::IsChainElement(d) ? host::FullName(host::ChainRootOf(d))
                                                             : std::string());
          e.deformerStates.push_back(CaptureDeformer(d));
        }
        e.weights = CapturedWeights(host::HeldWeights(envelope), e.deformers.size());
      }
      m.rest = host::DeformedPoints(ref);
      std::vector<Eigen::Vector3d> deformersAt;
      for (const EnvelopeCapture& e : m.envelopes) {
        for (const DeformerCapture& d : e.deformerStates)
          deformersAt.push_back(d.rest.translation());
      }
      // With all rest points on one spot and deformers spanning a diagonal of 10, the size is
      // 0.001 * 10 = 0.01 instead of 0.
      m.size = std::max(Diagonal(m.rest), kMeshSizeFloor * Diagonal(deformersAt));
      // The loop ends as soon as a name is set, so the nearest such ancestor wins.
      for (XSI::CRef at = host::Parent(ref);
           m.underOwnDeformer.empty() && host::Exists(at) && at != host::SceneRoot();
           at = host::Parent(at)) {
        const std::string name = host::FullName(at);
        for (const EnvelopeCapture& e : m.envelopes) {
          if (std::find(e.deformers.begin(), e.deformers.end(), name) != e.deformers.end()) {
            m.underOwnDeformer = name;
          }
        }
      }
      capture.meshes.push_back(std::move(m));
    }
  }
  return capture;
}

void CapturePosed(SceneCapture& capture) {
  ApplyTestPose();
  for (MeshCapture& m : capture.meshes) {
    XSI::CRef mesh = host::Find(m.name);
    // A mesh no longer found gets no posed points, so posed can be shorter than rest.
    m.posed = host::Exists(mesh) ? host::DeformedPoints(mesh) : std::vector<Eigen::Vector3d>();
    for (EnvelopeCapture& e : m.envelopes) {
      for (size_t d = 0; d < e.deformers.size(); ++d) {
        XSI::CRef deformer = host::Find(e.deformers[d]);
        // A deformer no longer found keeps the posed value it had, identity after a fresh Capture.
        if (host::Exists(deformer)) e.deformerStates[d].posed = host::Global(deformer);
      }
    }
  }
}

}  // namespace orvane::runner
