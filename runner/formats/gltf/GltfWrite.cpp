#include "runner/formats/gltf/GltfWrite.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfClips.h"
#include "runner/formats/gltf/GltfContent.h"
#include "runner/formats/gltf/GltfMeshAttributes.h"
#include "runner/record/FileSkeleton.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

namespace {

class GltfBuilder {
 public:
  explicit GltfBuilder(const SceneRecord& record)
      : record_(record), folded_(FoldedIntoParent(record)) {
    model_.asset.version = "2.0";
    model_.asset.generator = "orvane";
    model_.buffers.emplace_back();
    model_.scenes.emplace_back();
    model_.defaultScene = 0;
  }

  tinygltf::Model Build() {
    const SceneNames names = ResolveNames(record_, "scene");
    top_ = AddNode(kGltfTopNode, -1, PoseValue::Identity());
    global_[""] = PoseValue::Identity();
    index_[""] = top_;
    for (size_t i : names.order) AddObject(record_.objects[i], names.fullName[i], names.prefix[i]);
    for (size_t i : names.order) {
      const ObjectRecord& object = record_.objects[i];
      if (object.kind == ObjectKind::kMesh) AddMesh(object, names.fullName[i]);
    }
    AddGltfClips(model_, record_.clips, scene_, written_);
    // After the clips: a camera's or light's turn goes into its node's own
    // pose only where no clip keys that node.
    AddContent(model_, record_.content, [this](const std::string& fullName) {
      auto it = index_.find(fullName);
      return it == index_.end() ? -1 : it->second;
    });
    return std::move(model_);
  }

 private:
  int AddNode(const std::string& name, int parent, const PoseValue& local) {
    tinygltf::Node node;
    node.name = name;
    Eigen::Matrix3d rotation, scaling;
    local.computeRotationScaling(&rotation, &scaling);
    const double offDiagonal = (scaling - Eigen::Matrix3d(scaling.diagonal().asDiagonal())).norm();
    if (offDiagonal > 1e-9 * scaling.norm()) {
      const Eigen::Matrix4d m = local.matrix();
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) node.matrix.push_back(m(r, c));
      }
    } else {
      const Eigen::Vector3d t = local.translation();
      if (!t.isZero(0.0)) node.translation = {t.x(), t.y(), t.z()};
      Eigen::Quaterniond q(rotation);
      q.normalize();
      if (q.w() < 0) q.coeffs() *= -1.0;
      if (!q.isApprox(Eigen::Quaterniond::Identity(), 0.0)) {
        node.rotation = {q.x(), q.y(), q.z(), q.w()};
      }
      const Eigen::Vector3d s = scaling.diagonal();
      if (s != Eigen::Vector3d::Ones()) node.scale = {s.x(), s.y(), s.z()};
    }
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(node));
    if (parent < 0) {
      model_.scenes[0].nodes.push_back(index);
    } else {
      model_.nodes[parent].children.push_back(index);
    }
    return index;
  }

  // A node under the node of parent, at global.
  int AddUnder(const std::string& name, const std::string& fullName, const std::string& parent,
               const Placement& placement) {
    auto it = index_.find(StandIn(parent));
    if (it == index_.end())
      Fail("cannot save " + fullName, "its parent " + Quote(parent) + " has no node");
    if (!placement.given || placement.local) {
      Fail("cannot save " + fullName, "its global pose is not in the record");
    }
    const PoseValue& parentGlobal = global_.at(StandIn(parent));
    const PoseValue local = parentGlobal.inverse(Eigen::Affine) * placement.pose;
    if (folded_.count(fullName)) {
      // No node of the file: what stands below hangs under its parent.
      standIn_[fullName] = StandIn(parent);
      return -1;
    }
    const int node = AddNode(FileNameOf(record_, fullName, name), it->second, local);
    written_.push_back(WrittenNode{fullName, node, StandIn(parent)});
    index_[fullName] = node;
    global_[fullName] = placement.pose;
    return node;
  }

  // The record's hierarchy, which clips animate: fullName under parent at
  // global.
  void AddToScene(const std::string& fullName, const std::string& parent,
                  const Placement& placement) {
    auto it = sceneIndex_.find(parent);
    const int p = it == sceneIndex_.end() ? -1 : it->second;
    const PoseValue parentGlobal = p < 0 ? PoseValue::Identity() : sceneGlobal_[p];
    sceneIndex_[fullName] = static_cast<int>(scene_.size());
    scene_.push_back(MotionNode{fullName, p, parentGlobal.inverse(Eigen::Affine) * placement.pose});
    sceneGlobal_.push_back(placement.pose);
  }

  void AddObject(const ObjectRecord& object, const std::string& fullName,
                 const std::string& prefix) {
    AddToScene(fullName, object.parent, object.placement);
    if (object.kind == ObjectKind::kChain) {
      std::string previous = fullName;
      for (const ElementRecord& bone : object.chain.bones) {
        AddToScene(prefix + bone.name, previous, bone.placement);
        previous = prefix + bone.name;
      }
      const ElementRecord& effector = object.chain.effector;
      AddToScene(prefix + effector.name, effector.parent.empty() ? fullName : effector.parent,
                 effector.placement);
    }
    // A skinned mesh stands at the root, outside the tree.
    const bool skinned = object.kind == ObjectKind::kMesh && !object.mesh.envelopes.empty();
    if (skinned) {
      // Its children hang under its parent instead, at their global poses.
      standIn_[fullName] = StandIn(object.parent);
      return;
    }
    const int node = AddUnder(object.name, fullName, object.parent, object.placement);
    if (object.kind != ObjectKind::kChain) {
      if (object.kind == ObjectKind::kMesh && object.mesh.envelopes.empty()) {
        model_.nodes[node].mesh = AddPrimitive(object.mesh, nullptr, fullName);
      }
      return;
    }
    std::string previous = fullName;
    for (const ElementRecord& bone : object.chain.bones) {
      AddUnder(bone.name, prefix + bone.name, previous, bone.placement);
      previous = prefix + bone.name;
    }
    // The effector hangs under the last bone, at whose tip it stands: a
    // reader without the host's IK sees it move with the bone.
    const ElementRecord& effector = object.chain.effector;
    const bool underRoot = effector.parent.empty() || effector.parent == fullName;
    AddUnder(effector.name, prefix + effector.name, underRoot ? previous : effector.parent,
             effector.placement);
  }

  // The object whose node stands for parent's: parent's own, or for a
  // skinned mesh the one that stands for its parent.
  std::string StandIn(const std::string& parent) const {
    auto it = standIn_.find(parent);
    return it == standIn_.end() ? parent : it->second;
  }

  // The mesh with its attributes, and with an envelope its skin's
  // influences (joints, weights as columns of deformers).
  int AddPrimitive(const MeshRecord& mesh, const EnvelopeRecord* envelope,
                   const std::string& fullName,
                   const PoseValue& pointPose = PoseValue::Identity()) {
    if (mesh.points.empty()) Fail("cannot save " + fullName, "the mesh has no points");
    PointInfluences influences;
    if (envelope) influences = Influences(mesh.points.size(), *envelope);
    const std::string& name = mesh.attributes.meshName.empty()
                                  ? fullName.substr(fullName.rfind('.') + 1)
                                  : mesh.attributes.meshName;
    return AddMeshWithAttributes(model_, name, mesh, envelope ? &influences : nullptr, pointPose,
                                 record_.content.materials);
  }

  PointInfluences Influences(size_t points, const EnvelopeRecord& envelope) {
    const size_t count = envelope.deformers.size();
    std::vector<std::vector<std::pair<float, uint16_t>>> influences(points);
    size_t most = 1;
    for (size_t p = 0; p < points; ++p) {
      double total = 0.0;
      for (size_t d = 0; d < count; ++d) total += std::max(envelope.weights[p * count + d], 0.0);
      auto& list = influences[p];
      for (size_t d = 0; d < count && total > 0.0; ++d) {
        const double w = envelope.weights[p * count + d];
        if (w > 0.0) list.emplace_back(static_cast<float>(w / total), static_cast<uint16_t>(d));
      }
      if (list.empty()) list.emplace_back(1.0f, 0);
      std::stable_sort(list.begin(), list.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      // The largest weight takes what float32 rounding left over, so that the
      // point's weights sum to 1 in float32.
      float rest = 1.0f;
      for (size_t k = list.size(); k-- > 1;) rest -= list[k].first;
      list[0].first = rest;
      most = std::max(most, list.size());
    }
    PointInfluences out;
    out.sets = (most + 3) / 4;
    out.joints.assign(points * out.sets * 4, 0);
    out.weights.assign(points * out.sets * 4, 0.0f);
    for (size_t p = 0; p < points; ++p) {
      for (size_t k = 0; k < influences[p].size(); ++k) {
        out.weights[p * out.sets * 4 + k] = influences[p][k].first;
        out.joints[p * out.sets * 4 + k] = influences[p][k].second;
      }
    }
    return out;
  }

  void AddMesh(const ObjectRecord& object, const std::string& fullName) {
    const std::vector<EnvelopeRecord>& envelopes = object.mesh.envelopes;
    if (envelopes.empty()) return;
    if (envelopes.size() > 1) {
      Fail("cannot save " + fullName, "a glTF mesh holds one skin, and this mesh has " +
                                          std::to_string(envelopes.size()) + " envelopes");
    }
    const EnvelopeRecord& envelope = envelopes[0];
    const PoseValue meshBind = envelope.meshBind ? *envelope.meshBind : object.placement.pose;
    tinygltf::Skin skin;
    skin.name = FileNameOf(record_, fullName, object.name);
    std::vector<float> inverseBinds;
    for (size_t d = 0; d < envelope.deformers.size(); ++d) {
      const std::string& name = envelope.deformers[d];
      auto it = index_.find(name);
      if (it == index_.end()) Fail("cannot save " + fullName, "unknown deformer " + Quote(name));
      skin.joints.push_back(it->second);
      const PoseValue bind = envelope.bind.empty() ? global_.at(name) : envelope.bind[d];
      const Eigen::Matrix4d m = bind.inverse(Eigen::Affine).matrix();
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
          inverseBinds.push_back(r == 3 ? (c == 3 ? 1.0f : 0.0f) : static_cast<float>(m(r, c)));
      }
    }
    skin.inverseBindMatrices =
        AddAccessor(model_, inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 16, 0);
    model_.skins.push_back(skin);
    const int node = AddNode(skin.name, -1, PoseValue::Identity());
    // The points stand where the mesh was bound, so that the identity
    // node and the inverse bind matrices agree with any reader's view.
    model_.nodes[node].mesh = AddPrimitive(object.mesh, &envelope, fullName, meshBind);
    model_.nodes[node].skin = static_cast<int>(model_.skins.size() - 1);
  }

  const SceneRecord& record_;
  const std::set<std::string> folded_;  // objects and elements that have no node of their own
  tinygltf::Model model_;
  int top_ = -1;
  std::map<std::string, std::string> standIn_;  // skinned meshes: the object standing for them
  std::map<std::string, int> index_;
  std::map<std::string, PoseValue> global_;
  // For the clips: the record's hierarchy and the written nodes.
  std::vector<MotionNode> scene_;
  std::vector<PoseValue> sceneGlobal_;
  std::map<std::string, int> sceneIndex_;
  std::vector<WrittenNode> written_;
};

}  // namespace

std::string WriteGltf(const SceneRecord& record, bool binary) {
  if (PosedAfterBinding(record)) throw InputError(kUnbuiltPose);
  // A record without a unit is in metres already: no copy of it.
  const std::optional<SceneRecord> scaled =
      record.file.unitInMetres ? std::optional<SceneRecord>(InMetres(record)) : std::nullopt;
  tinygltf::Model model = GltfBuilder(scaled ? *scaled : record).Build();
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, out, !binary, binary)) {
    throw InputError("cannot write the glTF file");
  }
  return out.str();
}

}  // namespace orvane::runner
