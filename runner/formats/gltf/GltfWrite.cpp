#include "runner/formats/gltf/GltfWrite.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

namespace {

class GltfBuilder {
 public:
  explicit GltfBuilder(const SceneRecord& record) : record_(record) {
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
    const int node = AddNode(name, it->second, local);
    index_[fullName] = node;
    global_[fullName] = placement.pose;
    return node;
  }

  void AddObject(const ObjectRecord& object, const std::string& fullName,
                 const std::string& prefix) {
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

  // Appends bytes to the buffer as a view of its own, 4-byte aligned.
  int AddView(const void* data, size_t size, int target) {
    std::vector<unsigned char>& bytes = model_.buffers[0].data;
    while (bytes.size() % 4) bytes.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = bytes.size();
    view.byteLength = size;
    view.target = target;
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }

  template <typename T>
  int AddAccessor(const std::vector<T>& values, int componentType, int type, size_t components,
                  int target) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values.data(), values.size() * sizeof(T), target);
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = values.size() / components;
    model_.accessors.push_back(accessor);
    return static_cast<int>(model_.accessors.size() - 1);
  }

  // The mesh's triangles and points, and with an envelope its skin's
  // attributes (joints, weights as columns of deformers).
  int AddPrimitive(const MeshRecord& mesh, const EnvelopeRecord* envelope,
                   const std::string& fullName,
                   const PoseValue& pointPose = PoseValue::Identity()) {
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    std::vector<float> positions;
    Eigen::Vector3f low = Eigen::Vector3f::Constant(INFINITY), high = -low;
    for (const Eigen::Vector3d& p : mesh.points) {
      const Eigen::Vector3f f = (pointPose * p).cast<float>();
      low = low.cwiseMin(f);
      high = high.cwiseMax(f);
      positions.insert(positions.end(), {f.x(), f.y(), f.z()});
    }
    if (mesh.points.empty()) Fail("cannot save " + fullName, "the mesh has no points");
    const int position = AddAccessor(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                     3, TINYGLTF_TARGET_ARRAY_BUFFER);
    model_.accessors[position].minValues = {low.x(), low.y(), low.z()};
    model_.accessors[position].maxValues = {high.x(), high.y(), high.z()};
    primitive.attributes["POSITION"] = position;
    std::vector<uint32_t> indices;
    for (const std::vector<long>& polygon : mesh.polygons) {
      for (size_t k = 1; k + 1 < polygon.size(); ++k) {
        indices.insert(indices.end(),
                       {static_cast<uint32_t>(polygon[0]), static_cast<uint32_t>(polygon[k]),
                        static_cast<uint32_t>(polygon[k + 1])});
      }
    }
    if (!indices.empty()) {
      primitive.indices =
          AddAccessor(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, 1,
                      TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    }
    if (envelope) AddInfluences(primitive, mesh.points.size(), *envelope);
    tinygltf::Mesh out;
    out.primitives.push_back(primitive);
    model_.meshes.push_back(out);
    return static_cast<int>(model_.meshes.size() - 1);
  }

  void AddInfluences(tinygltf::Primitive& primitive, size_t points,
                     const EnvelopeRecord& envelope) {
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
    const size_t sets = (most + 3) / 4;
    for (size_t s = 0; s < sets; ++s) {
      std::vector<uint16_t> joints(points * 4, 0);
      std::vector<float> weights(points * 4, 0.0f);
      for (size_t p = 0; p < points; ++p) {
        for (size_t k = 0; k < 4 && s * 4 + k < influences[p].size(); ++k) {
          weights[p * 4 + k] = influences[p][s * 4 + k].first;
          joints[p * 4 + k] = influences[p][s * 4 + k].second;
        }
      }
      primitive.attributes["JOINTS_" + std::to_string(s)] =
          AddAccessor(joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 4,
                      TINYGLTF_TARGET_ARRAY_BUFFER);
      primitive.attributes["WEIGHTS_" + std::to_string(s)] =
          AddAccessor(weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 4,
                      TINYGLTF_TARGET_ARRAY_BUFFER);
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
    skin.name = object.name;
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
        AddAccessor(inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 16, 0);
    model_.skins.push_back(skin);
    const int node = AddNode(object.name, -1, PoseValue::Identity());
    // The points stand where the mesh was bound, so that the identity
    // node and the inverse bind matrices agree with any reader's view.
    model_.nodes[node].mesh = AddPrimitive(object.mesh, &envelope, fullName, meshBind);
    model_.nodes[node].skin = static_cast<int>(model_.skins.size() - 1);
  }

  const SceneRecord& record_;
  tinygltf::Model model_;
  int top_ = -1;
  std::map<std::string, std::string> standIn_;  // skinned meshes: the object standing for them
  std::map<std::string, int> index_;
  std::map<std::string, PoseValue> global_;
};

}  // namespace

std::string WriteGltf(const SceneRecord& record, bool binary) {
  if (PosedAfterBinding(record)) throw InputError(kUnbuiltPose);
  tinygltf::Model model = GltfBuilder(record).Build();
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, out, !binary, binary)) {
    throw InputError("cannot write the glTF file");
  }
  return out.str();
}

}  // namespace orvane::runner
