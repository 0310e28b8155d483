#include "runner/report/ImportCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "control/Host.h"

namespace orvane::runner {

std::vector<ImportMeshResult> CheckImport(const RigSource& source, double tolerance) {
  const RawRig& raw = source.raw;
  // The file's node globals, parents first as the raw rig lists them.
  std::vector<PoseValue> global(raw.nodes.size(), PoseValue::Identity());
  std::map<std::string, size_t> byName;
  for (size_t i = 0; i < raw.nodes.size(); ++i) {
    const RawNode& n = raw.nodes[i];
    global[i] = n.parent < 0 ? n.local : global[static_cast<size_t>(n.parent)] * n.local;
    byName.emplace(n.name, i);
  }
  std::vector<ImportMeshResult> results;
  for (size_t m = 0; m < raw.meshes.size() && m < source.meshObjects.size(); ++m) {
    const RawMesh& mesh = raw.meshes[m];
    if (mesh.bones.empty() || source.meshObjects[m].empty()) continue;
    const XSI::CRef object = host::Find(source.meshObjects[m]);
    if (!host::Exists(object)) continue;
    const std::vector<Eigen::Vector3d> hosted = host::DeformedPoints(object);
    if (hosted.size() != mesh.points.size()) continue;
    const size_t points = mesh.points.size();
    std::vector<Eigen::Vector3d> sum(points, Eigen::Vector3d::Zero());
    std::vector<double> total(points, 0.0), heaviest(points, 0.0);
    std::vector<std::string> joint(points);
    std::vector<bool> skip(points, false);
    for (const RawBone& bone : mesh.bones) {
      auto node = byName.find(bone.name);
      for (const RawWeight& w : bone.weights) {
        if (w.point >= points || !(w.weight > 0.0)) continue;
        if (node == byName.end()) {
          skip[w.point] = true;
          continue;
        }
        sum[w.point] += w.weight * (global[node->second] * bone.offset * mesh.points[w.point]);
        total[w.point] += w.weight;
        if (w.weight > heaviest[w.point]) heaviest[w.point] = w.weight, joint[w.point] = bone.name;
      }
    }
    ImportMeshResult r;
    r.mesh = source.meshObjects[m];
    Eigen::AlignedBox3d box;
    for (size_t p = 0; p < points; ++p) {
      if (skip[p] || total[p] == 0.0) continue;
      sum[p] /= total[p];
      box.extend(sum[p]);
      ++r.points;
    }
    if (r.points == 0) continue;
    // The mesh's size, as the host deforms all of it, when that is larger.
    Eigen::AlignedBox3d whole;
    for (const Eigen::Vector3d& p : hosted) whole.extend(p);
    r.size = std::max(box.diagonal().norm(), whole.diagonal().norm());
    r.limit = tolerance * std::max(r.size, 1e-300);
    for (size_t p = 0; p < points; ++p) {
      if (skip[p] || total[p] == 0.0) continue;
      const double move = (sum[p] - hosted[p]).norm();
      if (move > r.largestMove) {
        r.largestMove = move;
        r.worstPoint = p;
        r.joint = joint[p];
      }
    }
    r.failed = !(r.largestMove <= r.limit);
    results.push_back(r);
  }
  return results;
}

std::string DescribeImportCheck(const std::vector<ImportMeshResult>& meshes) {
  std::string text;
  for (const ImportMeshResult& r : meshes) {
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "largest move %.3g (limit %.3g) against the file's own "
                  "skinning, %zu points",
                  r.largestMove, r.limit, r.points);
    text += std::string(r.failed ? "FAIL: import: " : "import check: ") + r.mesh + ": " + figures;
    if (r.failed) {
      text += ", at point " + std::to_string(r.worstPoint) + ", most weighted to \"" + r.joint +
              "\"; the scene built from the file does not deform as the file does";
    }
    text += "\n";
  }
  return text;
}

}  // namespace orvane::runner
