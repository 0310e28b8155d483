#include "runner/formats/gltf/GltfWrite.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfClips.h"
#include "runner/formats/gltf/GltfContent.h"
#include "runner/formats/gltf/GltfMeshAttributes.h"
#include "runner/formats/gltf/GltfNodePose.h"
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
    global_[""] = PoseValue::Identity();
    for (size_t i : names.order) AddObject(record_.objects[i], names.fullName[i], names.prefix[i]);
    WriteNodes();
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
    SetGltfNodePose(node, local);
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(node));
    if (parent < 0) {
      model_.scenes[0].nodes.push_back(index);
    } else {
      model_.nodes[parent].children.push_back(index);
    }
    return index;
  }

  // A node under the node of parent, at global, to be written by
  // WriteNodes.
  void AddUnder(const std::string& name, const std::string& fullName, const std::string& parent,
                const Placement& placement, const ObjectRecord* mesh = nullptr) {
    const std::string standIn = StandIn(parent);
    if (!standIn.empty() && !pendingIndex_.count(standIn))
      Fail("cannot save " + fullName, "its parent " + Quote(parent) + " has no node");
    if (!placement.given || placement.local) {
      Fail("cannot save " + fullName, "its global pose is not in the record");
    }
    if (folded_.count(fullName)) {
      // No node of the file: what stands below hangs under its parent.
      standIn_[fullName] = standIn;
      return;
    }
    pendingIndex_[fullName] = pending_.size();
    pending_.push_back(
        Pending{FileNameOf(record_, fullName, name), fullName, standIn, mesh, false});
    global_[fullName] = placement.pose;
  }

  // The position of a pending node in the file's node order, or of the
  // first node below it that has one: a node a split made goes where the
  // nodes it took over stood. Record order among nodes of no position.
  std::vector<size_t> FileOrderKeys() const {
    std::map<std::string, size_t> place;
    for (size_t i = 0; i < record_.file.order.size(); ++i) place.emplace(record_.file.order[i], i);
    std::vector<size_t> key(pending_.size(), SIZE_MAX);
    for (size_t i = 0; i < pending_.size(); ++i) {
      auto it = place.find(pending_[i].fullName);
      if (it != place.end()) key[i] = it->second;
    }
    // Parents come before their children in pending_.
    for (size_t i = pending_.size(); i-- > 0;) {
      const int p = ParentOf(i);
      if (p >= 0) key[p] = std::min(key[p], key[i]);
    }
    return key;
  }

  int ParentOf(size_t i) const {
    const Pending& n = pending_[i];
    if (n.skinned || n.parent.empty()) return -1;
    return static_cast<int>(pendingIndex_.at(n.parent));
  }

  // True when the joints of every skin hang under one top node, as glTF
  // asks; else the writer puts one above them.
  bool SkinsShareRoots() const {
    auto top = [this](size_t i) {
      while (ParentOf(i) >= 0) i = static_cast<size_t>(ParentOf(i));
      return i;
    };
    for (const Pending& n : pending_) {
      if (!n.skinned) continue;
      std::set<size_t> tops;
      for (const std::string& deformer : n.mesh->mesh.envelopes[0].deformers) {
        auto it = pendingIndex_.find(StandIn(deformer));
        if (it != pendingIndex_.end()) tops.insert(top(it->second));
      }
      if (tops.size() > 1) return false;
    }
    return true;
  }

  // Writes the pending nodes depth first, siblings in the file's order
  // (FileOrderKeys), the file's top nodes as the scene's; when some skin's
  // joints stand under several of them, they all hang under one top node
  // named as the scene root.
  void WriteNodes() {
    const std::vector<size_t> key = FileOrderKeys();
    std::vector<std::vector<size_t>> children(pending_.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < pending_.size(); ++i) {
      const int p = ParentOf(i);
      (p < 0 ? roots : children[static_cast<size_t>(p)]).push_back(i);
    }
    auto byKey = [&key](size_t a, size_t b) { return key[a] < key[b]; };
    std::stable_sort(roots.begin(), roots.end(), byKey);
    for (std::vector<size_t>& list : children) std::stable_sort(list.begin(), list.end(), byKey);
    const int top = SkinsShareRoots() ? -1 : AddNode(kGltfTopNode, -1, PoseValue::Identity());
    std::vector<size_t> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      const Pending& n = pending_[i];
      if (n.skinned) {
        skinnedNode_[n.fullName] = AddNode(n.name, -1, PoseValue::Identity());
        continue;
      }
      const int p = ParentOf(i);
      const PoseValue local = global_.at(n.parent).inverse(Eigen::Affine) * global_.at(n.fullName);
      const int node = AddNode(n.name, p < 0 ? top : index_.at(n.parent), local);
      written_.push_back(WrittenNode{n.fullName, node, n.parent});
      index_[n.fullName] = node;
      if (n.mesh) model_.nodes[node].mesh = AddPrimitive(n.mesh->mesh, nullptr, n.fullName);
      for (auto c = children[i].rbegin(); c != children[i].rend(); ++c) stack.push_back(*c);
    }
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
      if (!object.chain.bones.empty()) {
        effectorOf_[previous] = prefix + effector.name;
      }
    }
    // A skinned mesh stands at the root, outside the tree.
    const bool skinned = object.kind == ObjectKind::kMesh && !object.mesh.envelopes.empty();
    if (skinned) {
      // Its children hang under its parent instead, at their global poses;
      // its own node is a top node, in its place in the file's order.
      standIn_[fullName] = StandIn(object.parent);
      pending_.push_back(
          Pending{FileNameOf(record_, fullName, object.name), fullName, "", &object, true});
      return;
    }
    const bool mesh = object.kind == ObjectKind::kMesh;
    AddUnder(object.name, fullName, object.parent, object.placement, mesh ? &object : nullptr);
    if (object.kind != ObjectKind::kChain) return;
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

  static void AppendInverseBind(const PoseValue& bind, std::vector<float>& inverseBinds) {
    const Eigen::Matrix4d m = bind.inverse(Eigen::Affine).matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r)
        inverseBinds.push_back(r == 3 ? (c == 3 ? 1.0f : 0.0f) : static_cast<float>(m(r, c)));
    }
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
      AppendInverseBind(envelope.bind.empty() ? global_.at(name) : envelope.bind[d], inverseBinds);
    }
    // A chain's effector below a last bone of the skin is a joint of the
    // skeleton too, if no deformer: a joint without weights, so that a
    // reader sees every bone of the file. Bound as it stands to that bone.
    for (size_t d = 0, deformers = envelope.deformers.size(); d < deformers; ++d) {
      auto effector = effectorOf_.find(envelope.deformers[d]);
      if (effector == effectorOf_.end() || !index_.count(effector->second)) continue;
      const int node = index_.at(effector->second);
      if (std::find(skin.joints.begin(), skin.joints.end(), node) != skin.joints.end()) continue;
      const std::string& last = envelope.deformers[d];
      const PoseValue lastBind = envelope.bind.empty() ? global_.at(last) : envelope.bind[d];
      const PoseValue bind =
          lastBind * global_.at(last).inverse(Eigen::Affine) * global_.at(effector->second);
      skin.joints.push_back(node);
      AppendInverseBind(bind, inverseBinds);
    }
    skin.inverseBindMatrices =
        AddAccessor(model_, inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 16, 0);
    model_.skins.push_back(skin);
    const int node = skinnedNode_.at(fullName);
    // The points stand where the mesh was bound, so that the identity
    // node and the inverse bind matrices agree with any reader's view.
    model_.nodes[node].mesh = AddPrimitive(object.mesh, &envelope, fullName, meshBind);
    model_.nodes[node].skin = static_cast<int>(model_.skins.size() - 1);
  }

  const SceneRecord& record_;
  const std::set<std::string> folded_;  // objects and elements that have no node of their own
  tinygltf::Model model_;
  // The nodes to write, parents first, and each's index there.
  struct Pending {
    std::string name;  // in the file
    std::string fullName;
    std::string parent;        // the full name of the node it hangs under; "" a top node
    const ObjectRecord* mesh;  // the object whose mesh goes on the node, if any
    bool skinned;              // a skinned mesh's node: a top node at the origin
  };
  std::vector<Pending> pending_;
  std::map<std::string, size_t> pendingIndex_;
  std::map<std::string, int> skinnedNode_;  // skinned meshes' nodes, by the mesh's full name
  std::map<std::string, std::string> standIn_;
  std::map<std::string, std::string> effectorOf_;  // a chain's last bone -> its effector  //
                                                   // skinned meshes: the object standing for them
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
