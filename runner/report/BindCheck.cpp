/*
 * Walks the scene's meshes once and compares current poses with bind poses, and bind poses with
 * each other. The first envelope met that lists a deformer settles its kept pose, and later
 * envelopes are compared with that one only, so the result depends on the order of the walk.
 */
#include "runner/report/BindCheck.h"

#include <algorithm>
#include <map>

#include "control/Host.h"
#include "runner/common/MessageText.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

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
      if (PosesDiffer(host::Global(mesh), meshBind)) {
        state.movedMeshes.push_back(OffsetBetween(meshName, host::Global(mesh), meshBind));
        // Leaves only this loop: a mesh is reported once, by its first differing envelope, and its
        // deformers are still inspected below.
        break;
      }
    }
    for (size_t e = 0; e < envelopes.size(); ++e) {
      const std::string envelopeName = EnvelopeName(e, envelopes.size(), meshName);
      const std::vector<XSI::CRef> deformers = host::Deformers(envelopes[e]);
      for (size_t d = 0; d < deformers.size(); ++d) {
        const std::string name = host::FullName(deformers[d]);
        const host::Pose bind = host::BindPose(envelopes[e], d);
        // emplace changes nothing when the name is already there, so at is then the kept entry and
        // bind is only compared with it.
        auto [at, fresh] = first.emplace(name, Bound{bind, meshName, envelopeName, 0});
        if (fresh) {
          if (PosesDiffer(host::Global(deformers[d]), bind)) {
            state.away.push_back(OffsetBetween(name, host::Global(deformers[d]), bind));
          }
          continue;
        }
        if (!PosesDiffer(at->second.pose, bind)) continue;
        if (at->second.conflict == 0) {
          // Each conflict also names the envelope whose pose is kept, first.
          state.conflicts.push_back({name, {at->second.mesh}, {at->second.envelope}});
          // The size after the push is the index plus one: the first conflict, at index 0, is
          // stored as 1. An index stays good when the vector grows, where a pointer would not.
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

}  // namespace orvane::runner
