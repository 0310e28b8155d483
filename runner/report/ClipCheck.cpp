/*
 * Captures a scene's nodes and meshes from the host as plain data, then compares the deformed
 * points of two such captures, clip by clip. CaptureClipScene needs the host to hold the scene in
 * question; CheckClips works from the captures, poses the nodes of both at the same times and
 * deforms their meshes with the same function. Its results then go through ClipVerdict and
 * ClipFindings to become report lines. Node numbers in a mesh are positions in its own scene's
 * nodes, so a mesh must be used with the poses of that scene.
 */
#include "runner/report/ClipCheck.h"

#include <map>
#include <sstream>

#include "control/Host.h"
#include "runner/common/MessageText.h"
#include "runner/record/ClipHost.h"
#include "runner/record/SceneRecord.h"
#include "runner/report/ReportResult.h"

namespace orvane::runner {

ClipScene CaptureClipScene(bool meshes) {
  ClipScene scene;
  scene.nodes = HostMotionNodes();
  if (!meshes) return scene;
  std::map<std::string, int> index = DriversByName(scene.nodes);
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const XSI::CRef ref = host::Find(scene.nodes[i].name);
    if (host::TypeOf(ref) != "polymsh") continue;
    ClipMesh mesh;
    mesh.name = scene.nodes[i].name;
    mesh.node = static_cast<int>(i);
    mesh.points = host::Points(ref);
    const std::vector<XSI::CRef> envelopes = host::Envelopes(ref);
    if (!envelopes.empty()) {
      const XSI::CRef& e = envelopes.front();
      const std::vector<XSI::CRef> deformers = host::Deformers(e);
      for (size_t d = 0; d < deformers.size(); ++d) {
        // at() throws std::out_of_range for a deformer that is not among the scene's nodes, rather
        // than recording a wrong number.
        mesh.deformers.push_back(index.at(host::FullName(deformers[d])));
        mesh.binds.push_back(host::BindPose(e, d));
      }
      mesh.meshBind = host::MeshBindPose(e);
      mesh.weights = host::Weights(e);
    }
    scene.meshes.push_back(std::move(mesh));
  }
  return scene;
}

namespace {

// Expects globals in the order of the nodes of the scene that mesh was captured from, since
// mesh.node and mesh.deformers index it directly.
std::vector<Eigen::Vector3d> Deform(const ClipMesh& mesh, const std::vector<PoseValue>& globals) {
  std::vector<Eigen::Vector3d> out(mesh.points.size());
  if (mesh.deformers.empty()) {
    for (size_t p = 0; p < out.size(); ++p) out[p] = globals[mesh.node] * mesh.points[p];
    return out;
  }
  std::vector<PoseValue> skin;
  for (size_t d = 0; d < mesh.deformers.size(); ++d) {
    // The inverse bind pose takes a point into the deformer's space as it was when bound, and the
    // current pose brings it out again. A deformer still at its bind pose thus moves nothing.
    // Built once per deformer, not once per point.
    skin.push_back(globals[mesh.deformers[d]] * mesh.binds[d].inverse(Eigen::Affine));
  }
  const size_t count = mesh.deformers.size();
  for (size_t p = 0; p < out.size(); ++p) {
    const Eigen::Vector3d rest = mesh.meshBind * mesh.points[p];
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    for (size_t d = 0; d < count; ++d) {
      const double w = mesh.weights[p * count + d];
      // Weights are percentages: 75 and 25 blend as 0.75 and 0.25. The sum is not normalised, so
      // weights adding up to 50 would put a point halfway to the origin.
      if (w != 0.0) sum += (w / 100.0) * (skin[d] * rest);
    }
    out[p] = sum;
  }
  return out;
}

}  // namespace

std::vector<Eigen::Vector3d> DeformAt(const ClipScene& scene, const ClipMesh& mesh,
                                      const ClipRecord& clip, const NodeChannels& on, double t) {
  return Deform(mesh, GlobalsAt(scene.nodes, clip, on, t));
}

std::vector<ClipCheckResult> CheckClips(const ClipScene& before,
                                        const std::vector<ClipRecord>& beforeClips,
                                        const ClipScene& after, const RekeyedClips& afterClips,
                                        double tolerance, size_t between) {
  std::vector<ClipCheckResult> results;
  const std::map<std::string, int> beforeIndex = DriversByName(before.nodes);
  const std::map<std::string, int> afterIndex = DriversByName(after.nodes);
  std::map<std::string, const ClipMesh*> afterMeshes;
  for (const ClipMesh& m : after.meshes) afterMeshes.emplace(m.name, &m);
  for (size_t c = 0; c < beforeClips.size(); ++c) {
    const ClipRecord& clip = beforeClips[c];
    ClipCheckResult result;
    result.clip = clip.name;
    result.duration = clip.duration;
    result.channels = clip.channels.size();
    for (const ChannelRecord& channel : clip.channels) result.keys += channel.times.size();
    for (const BakedTarget& b : afterClips.baked) {
      if (b.clip == clip.name) result.baked.push_back(b);
    }
    const ClipRecord* again = nullptr;
    for (const ClipRecord& r : afterClips.clips) {
      if (r.name == clip.name) again = &r;
    }
    // An empty clip takes the place of one that is absent after the split: the result has failed
    // already, but its figures are still worked out. It is static because again points to it
    // beyond this block.
    static const ClipRecord kNone;
    if (!again) {
      again = &kNone;
      result.passed = false;
    }
    const NodeChannels onBefore =
        FindNodeChannels(clip, before.nodes, beforeIndex, nullptr, nullptr);
    const NodeChannels onAfter =
        FindNodeChannels(*again, after.nodes, afterIndex, nullptr, nullptr);
    const std::vector<double> times = CheckTimes(clip, between);
    result.times = times.size();
    // -1 marks a limit not worked out yet. Each is set from the points before the split at the
    // first time its mesh is compared, and then holds for the whole clip.
    std::vector<double> limits(before.meshes.size(), -1.0);
    double worst = -1.0;
    for (double t : times) {
      const std::vector<PoseValue> g0 = GlobalsAt(before.nodes, clip, onBefore, t);
      const std::vector<PoseValue> g1 = GlobalsAt(after.nodes, *again, onAfter, t);
      for (size_t m = 0; m < before.meshes.size(); ++m) {
        const ClipMesh& mesh = before.meshes[m];
        auto it = afterMeshes.find(mesh.name);
        // Points are compared by index, so a mesh that is absent or has another number of points
        // fails the clip without a figure.
        if (it == afterMeshes.end() || it->second->points.size() != mesh.points.size()) {
          result.passed = false;
          continue;
        }
        const std::vector<Eigen::Vector3d> p0 = Deform(mesh, g0);
        const std::vector<Eigen::Vector3d> p1 = Deform(*it->second, g1);
        if (limits[m] < 0.0) {
          Eigen::AlignedBox3d box;
          for (const Eigen::Vector3d& p : p0) box.extend(p);
          // Tolerance 0.001 and a diagonal of 20 give a limit of 0.02. A mesh without points
          // leaves the box empty, which has no usable diagonal, so its limit is 0.
          limits[m] = tolerance * (box.isEmpty() ? 0.0 : box.diagonal().norm());
        }
        for (size_t p = 0; p < p0.size(); ++p) {
          const double d = (p0[p] - p1[p]).norm();
          // Negated so that a NaN distance, for which every comparison is false, fails the clip
          // too.
          if (!(d <= limits[m])) result.passed = false;
          // The worst point by its share of its mesh's limit.
          const double share = limits[m] > 0.0 ? d / limits[m] : d;
          // A move of 0.03 against a limit of 0.02 (share 1.5) outranks one of 0.5 against 1
          // (share 0.5), so largestMove need not be the longest distance. Requiring d > 0 leaves
          // result.mesh empty when nothing moved.
          if (share > worst && d > 0.0) {
            worst = share;
            result.largestMove = d;
            result.limit = limits[m];
            result.mesh = mesh.name;
            result.point = p;
            result.time = t;
          }
        }
      }
    }
    // When nothing moved no mesh was picked, so the first mesh's limit is given for the report to
    // print.
    if (result.mesh.empty() && !before.meshes.empty()) result.limit = limits.front();
    results.push_back(result);
  }
  return results;
}

Verdict ClipVerdict(const ClipCheckResult& result) {
  if (result.passed) return Verdict::Pass;
  return result.baked.empty() ? Verdict::Fail : Verdict::Note;
}

std::vector<Finding> ClipFindings(const std::vector<ClipCheckResult>& results) {
  std::vector<Finding> findings;
  for (const ClipCheckResult& r : results) {
    std::ostringstream out;
    out << "Clip " << Quote(r.clip) << " (" << r.duration << " s, " << r.channels << " channels, "
        << r.keys << " keys): deformed points at " << r.times << " times: largest move "
        << r.largestMove << " (limit " << r.limit << ")";
    if (!r.mesh.empty()) out << ", " << r.mesh << " point " << r.point << " at " << r.time << " s";
    // This line carries the figures and is a Pass even for a clip that failed; the failure gets a
    // finding of its own below.
    findings.push_back({Verdict::Pass, out.str()});
    double stray = 0.0;
    for (const BakedTarget& b : r.baked) stray = std::max(stray, b.stray);
    if (!r.baked.empty()) {
      std::ostringstream line;
      line << "clip " << Quote(r.clip) << ": " << r.baked.size()
           << " targets sampled at the union of their parents' key times (their new parent path "
              "moves), straying by up to "
           << stray << " between keys";
      findings.push_back({Verdict::Note, line.str()});
    }
    if (r.passed) continue;
    std::ostringstream line;
    line << "clip " << Quote(r.clip) << ": deformed points move by up to " << r.largestMove
         << " (limit " << r.limit << ")";
    if (!r.mesh.empty()) line << ", " << r.mesh << " point " << r.point << " at " << r.time << " s";
    // Passed clips have been skipped, so this is either Fail or Note, and the ending of the line
    // need tell only those two apart.
    const Verdict verdict = ClipVerdict(r);
    line << (verdict == Verdict::Fail
                 ? ": the motion after the split differs from the motion before"
                 : ", as far as the sampled targets stray between keys");
    findings.push_back({verdict, line.str()});
  }
  return findings;
}

}  // namespace orvane::runner
