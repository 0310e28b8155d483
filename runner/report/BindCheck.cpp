#include "runner/report/BindCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "control/Host.h"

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

}  // namespace

BindState InspectBindPoses() {
  BindState state;
  struct Bound {
    host::Pose pose;
    std::string mesh;  // the first mesh bound to the deformer, whose pose is kept
    size_t conflict;   // index into state.conflicts + 1; 0: none yet
  };
  std::map<std::string, Bound> first;  // per deformer, the first mesh's bind pose
  for (const XSI::CRef& mesh : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(mesh) != "polymsh") continue;
    const std::vector<XSI::CRef> envelopes = host::Envelopes(mesh);
    if (envelopes.empty()) continue;
    const std::string meshName = host::FullName(mesh);
    const host::Pose meshBind = host::MeshBindPose(envelopes.front());
    if (Differ(host::Global(mesh), meshBind)) {
      state.movedMeshes.push_back(Offset(meshName, host::Global(mesh), meshBind));
    }
    const std::vector<XSI::CRef> deformers = host::Deformers(envelopes.front());
    for (size_t d = 0; d < deformers.size(); ++d) {
      const std::string name = host::FullName(deformers[d]);
      const host::Pose bind = host::BindPose(envelopes.front(), d);
      auto [at, fresh] = first.emplace(name, Bound{bind, meshName, 0});
      if (fresh) {
        if (Differ(host::Global(deformers[d]), bind)) {
          state.away.push_back(Offset(name, host::Global(deformers[d]), bind));
        }
        continue;
      }
      if (!Differ(at->second.pose, bind)) continue;
      if (at->second.conflict == 0) {
        // Each conflict also names the mesh whose pose is kept, first.
        state.conflicts.push_back({name, {at->second.mesh}});
        at->second.conflict = state.conflicts.size();
      }
      state.conflicts[at->second.conflict - 1].meshes.push_back(meshName);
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
