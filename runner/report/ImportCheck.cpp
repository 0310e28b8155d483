#include "runner/report/ImportCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "control/Host.h"
#include "runner/record/HostTypes.h"
#include "runner/report/TestPose.h"

namespace orvane::runner {

namespace {

// The file's node globals, parents first as the raw rig lists them.
std::vector<PoseValue> Globals(const RawRig& raw, const std::vector<PoseValue>& turnAt) {
  std::vector<PoseValue> global(raw.nodes.size(), PoseValue::Identity());
  for (size_t i = 0; i < raw.nodes.size(); ++i) {
    const RawNode& n = raw.nodes[i];
    global[i] = (n.parent < 0 ? PoseValue::Identity() : global[static_cast<size_t>(n.parent)]) *
                n.local * turnAt[i];
  }
  return global;
}

// Per mesh, where a Collada skin's bind shape stands in the file's world:
// at its bind-shape matrix S in the space of its node's parent P below the
// top node, P x S; none for the other formats, whose offsets bind the
// mesh's points.
std::vector<std::optional<PoseValue>> ShapesPlaced(const RawRig& raw,
                                                   const std::vector<PoseValue>& rest) {
  std::vector<std::optional<PoseValue>> placed(raw.meshes.size());
  if (raw.meshBind != MeshBindRule::kAtJoints || raw.nodes.empty()) return placed;
  for (const RawNode& node : raw.nodes) {
    for (unsigned m : node.meshes) {
      if (m >= raw.meshes.size() || placed[m] || !raw.meshes[m].bindShape) continue;
      PoseValue parent = PoseValue::Identity();
      if (node.parent > 0) {
        parent = rest[0].inverse(Eigen::Affine) * rest[static_cast<size_t>(node.parent)];
      }
      placed[m] = parent * *raw.meshes[m].bindShape;
    }
  }
  return placed;
}

// The file's skinning of a mesh with the node globals global.
struct FileSkin {
  std::vector<Eigen::Vector3d> points;
  std::vector<bool> compared;
  std::vector<std::string> joint;  // of the largest weight
};

// Each point: sum of weight x joint global x offset x point. Where the
// bind shape is placed, assimp's offset is taken apart into the inverse
// bind matrix (offset x S^-1), and the point is first put at its place.
FileSkin Skin(const RawMesh& mesh, const std::optional<PoseValue>& placed,
              const std::vector<PoseValue>& global, const std::map<std::string, size_t>& byName) {
  const size_t points = mesh.points.size();
  FileSkin skin;
  skin.points.assign(points, Eigen::Vector3d::Zero());
  skin.compared.assign(points, true);
  skin.joint.assign(points, std::string());
  std::vector<double> total(points, 0.0), heaviest(points, 0.0);
  const PoseValue unshape =
      placed ? mesh.bindShape->inverse(Eigen::Affine) : PoseValue(PoseValue::Identity());
  for (const RawBone& bone : mesh.bones) {
    auto node = byName.find(bone.name);
    const PoseValue inverseBind = bone.offset * unshape;
    for (const RawWeight& w : bone.weights) {
      if (w.point >= points || !(w.weight > 0.0)) continue;
      if (node == byName.end()) {
        skin.compared[w.point] = false;
        continue;
      }
      const Eigen::Vector3d at =
          placed ? Eigen::Vector3d(*placed * mesh.points[w.point]) : mesh.points[w.point];
      skin.points[w.point] += w.weight * (global[node->second] * inverseBind * at);
      total[w.point] += w.weight;
      if (w.weight > heaviest[w.point])
        heaviest[w.point] = w.weight, skin.joint[w.point] = bone.name;
    }
  }
  for (size_t p = 0; p < points; ++p) {
    if (total[p] == 0.0) skin.compared[p] = false;
    if (skin.compared[p]) skin.points[p] /= total[p];
  }
  return skin;
}

ImportMeshResult Compare(const std::string& mesh, bool posed, const FileSkin& file,
                         const std::vector<Eigen::Vector3d>& hosted, double tolerance) {
  ImportMeshResult r;
  r.mesh = mesh;
  r.posed = posed;
  Eigen::AlignedBox3d box;
  for (size_t p = 0; p < file.points.size(); ++p) {
    if (!file.compared[p]) continue;
    box.extend(file.points[p]);
    ++r.points;
  }
  if (r.points == 0) return r;
  // The mesh's size, as the host deforms all of it, when that is larger.
  Eigen::AlignedBox3d whole;
  for (const Eigen::Vector3d& p : hosted) whole.extend(p);
  r.size = std::max(box.diagonal().norm(), whole.diagonal().norm());
  r.limit = tolerance * std::max(r.size, 1e-300);
  for (size_t p = 0; p < file.points.size(); ++p) {
    if (!file.compared[p]) continue;
    const double move = (file.points[p] - hosted[p]).norm();
    if (!(move <= r.largestMove)) {
      r.largestMove = move;
      r.worstPoint = p;
      r.joint = file.joint[p];
    }
  }
  r.failed = !(r.largestMove <= r.limit);
  return r;
}

// The report's test rotation, about world axes.
Eigen::Matrix3d TestTurn() {
  const double k = M_PI / 180.0;
  return (Eigen::AngleAxisd(kTestPoseBendDegrees * k, Eigen::Vector3d::UnitZ()) *
          Eigen::AngleAxisd(kTestPoseTwistDegrees * k, Eigen::Vector3d::UnitY()))
      .toRotationMatrix();
}

// A turn by rotation about the point at.
PoseValue TurnAbout(const Eigen::Vector3d& at, const Eigen::Matrix3d& rotation) {
  return Eigen::Translation3d(at) * PoseValue(rotation) * Eigen::Translation3d(-at);
}

// The host's scene as it stands, to give back after the test pose.
struct HostState {
  std::vector<XSI::CRef> objects;  // parents first
  std::vector<host::Pose> locals, globals;
};

HostState SaveHost() {
  HostState state;
  state.objects = host::Descendants(host::SceneRoot());
  for (const XSI::CRef& ref : state.objects) {
    state.locals.push_back(host::Local(ref));
    state.globals.push_back(host::Global(ref));
  }
  return state;
}

void RestoreHost(const HostState& state) {
  for (size_t i = 0; i < state.objects.size(); ++i)
    host::PutLocal(state.objects[i], state.locals[i]);
}

}  // namespace

std::vector<ImportMeshResult> CheckImport(const RigSource& source, const SourceFileRecord& file,
                                          double tolerance) {
  const RawRig& raw = source.raw;
  std::map<std::string, size_t> byName;
  for (size_t i = 0; i < raw.nodes.size(); ++i) byName.emplace(raw.nodes[i].name, i);
  const std::vector<PoseValue> none(raw.nodes.size(), PoseValue::Identity());
  const std::vector<PoseValue> rest = Globals(raw, none);
  const std::vector<std::optional<PoseValue>> shapes = ShapesPlaced(raw, rest);

  // The meshes to compare: skinned, with an object of the same points.
  std::vector<std::pair<size_t, XSI::CRef>> meshes;
  std::vector<ImportMeshResult> results;
  for (size_t m = 0; m < raw.meshes.size() && m < source.meshObjects.size(); ++m) {
    if (raw.meshes[m].bones.empty() || source.meshObjects[m].empty()) continue;
    const XSI::CRef object = host::Find(source.meshObjects[m]);
    if (!host::Exists(object)) continue;
    const std::vector<Eigen::Vector3d> hosted = host::DeformedPoints(object);
    if (hosted.size() != raw.meshes[m].points.size()) continue;
    meshes.emplace_back(m, object);
    const ImportMeshResult r =
        Compare(source.meshObjects[m], false, Skin(raw.meshes[m], shapes[m], rest, byName), hosted,
                tolerance);
    if (r.points) results.push_back(r);
  }
  if (meshes.empty()) return results;

  // The test pose: the host's bones that stand for a node of the file turn,
  // and so do those nodes.
  const HostState state = SaveHost();
  const Eigen::Matrix3d turn = TestTurn();
  std::vector<PoseValue> turnAt(raw.nodes.size(), PoseValue::Identity());
  for (size_t i = 0; i < state.objects.size(); ++i) {
    const XSI::CRef& ref = state.objects[i];
    if (host::TypeOf(ref) != kBoneType) continue;
    const std::string full = host::FullName(ref);
    if (file.added.count(full)) continue;
    auto renamed = file.fileNames.find(full);
    auto node = byName.find(renamed == file.fileNames.end() ? host::Name(ref) : renamed->second);
    if (node == byName.end()) continue;
    // In the file: about world axes at the node's place at rest, so the
    // turn in the node's own frame is rest^-1 x turn x rest.
    const PoseValue& at = rest[node->second];
    turnAt[node->second] = at.inverse(Eigen::Affine) * TurnAbout(at.translation(), turn) * at;
    // In the host: the same turn in the bone's own frame at rest, after
    // the turns of the bones above it.
    const host::Pose& still = state.globals[i];
    host::PutGlobal(ref, host::Global(ref) * (still.inverse(Eigen::Affine) *
                                              TurnAbout(still.translation(), turn) * still));
  }
  const std::vector<PoseValue> posed = Globals(raw, turnAt);
  for (const auto& [m, object] : meshes) {
    const ImportMeshResult r =
        Compare(source.meshObjects[m], true, Skin(raw.meshes[m], shapes[m], posed, byName),
                host::DeformedPoints(object), tolerance);
    if (r.points) results.push_back(r);
  }
  RestoreHost(state);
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
    text += std::string(r.failed ? "FAIL: import: " : "import check: ") + r.mesh +
            (r.posed ? " in the test pose" : "") + ": " + figures;
    if (r.failed) {
      text += ", at point " + std::to_string(r.worstPoint) + ", most weighted to \"" + r.joint +
              "\"; the scene built from the file does not deform as the file does";
    }
    text += "\n";
  }
  return text;
}

}  // namespace orvane::runner
