#include "runner/report/BindCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "control/Host.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

namespace {

bool Differ(const host::Pose& a, const host::Pose& b) {
  const double size = 1.0 + std::max(a.translation().norm(), b.translation().norm());
  return (a.matrix() - b.matrix()).cwiseAbs().maxCoeff() > 1e-9 * size;
}

PoseOffset Offset(const std::string& name, const host::Pose& now, const host::Pose& bound) {
  PoseOffset offset;
  offset.name = name;
  offset.distance = (now.translation() - bound.translation()).norm();
  const Eigen::Matrix3d turn = now.rotation() * bound.rotation().transpose();
  offset.degrees = Eigen::AngleAxisd(turn).angle() * 180.0 / M_PI;
  return offset;
}

// "Envelope 2 of Skin", or "Envelope of Skin" for a mesh's only one.
std::string EnvelopeName(size_t envelope, size_t of, const std::string& mesh) {
  if (of == 1) return "Envelope of " + mesh;
  return "Envelope " + std::to_string(envelope + 1) + " of " + mesh;
}

}  // namespace

BindState InspectBindPoses() {
  BindState state;
  struct Bound {
    host::Pose pose;
    std::string mesh;      // the first mesh bound to the deformer, whose pose is kept
    std::string envelope;  // and its envelope
    size_t conflict;       // index into state.conflicts + 1; 0: none yet
  };
  std::map<std::string, Bound> first;  // per deformer, the kept bind pose
  for (const XSI::CRef& mesh : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(mesh) != kMeshType) continue;
    const std::vector<XSI::CRef> envelopes = host::Envelopes(mesh);
    const std::string meshName = host::FullName(mesh);
    for (const XSI::CRef& envelope : envelopes) {
      const host::Pose meshBind = host::MeshBindPose(envelope);
      if (Differ(host::Global(mesh), meshBind)) {
        state.movedMeshes.push_back(Offset(meshName, host::Global(mesh), meshBind));
        break;
      }
    }
    for (size_t e = 0; e < envelopes.size(); ++e) {
      const std::string envelopeName = EnvelopeName(e, envelopes.size(), meshName);
      const std::vector<XSI::CRef> deformers = host::Deformers(envelopes[e]);
      for (size_t d = 0; d < deformers.size(); ++d) {
        const std::string name = host::FullName(deformers[d]);
        const host::Pose bind = host::BindPose(envelopes[e], d);
        auto [at, fresh] = first.emplace(name, Bound{bind, meshName, envelopeName, 0});
        if (fresh) {
          if (Differ(host::Global(deformers[d]), bind)) {
            state.away.push_back(Offset(name, host::Global(deformers[d]), bind));
          }
          continue;
        }
        if (!Differ(at->second.pose, bind)) continue;
        if (at->second.conflict == 0) {
          // Each conflict also names the envelope whose pose is kept, first.
          state.conflicts.push_back({name, {at->second.mesh}, {at->second.envelope}});
          at->second.conflict = state.conflicts.size();
        }
        BindConflict& c = state.conflicts[at->second.conflict - 1];
        if (std::find(c.meshes.begin(), c.meshes.end(), meshName) == c.meshes.end()) {
          c.meshes.push_back(meshName);
        }
        c.envelopes.push_back(envelopeName);
      }
    }
  }
  return state;
}

std::string DescribeOffset(const PoseOffset& offset) {
  char text[96];
  std::snprintf(text, sizeof text, " (%.3g away, turned %.3g degrees)", offset.distance,
                offset.degrees);
  return offset.name + text;
}

}  // namespace orvane::runner
