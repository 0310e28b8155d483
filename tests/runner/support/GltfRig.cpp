/*
 * Describes a skinned skeleton as plain nodes, joints and weighted points, and turns it into a
 * tinygltf model or file bytes. Nodes are added first, their scale and rotation set next, and the
 * points last, because SkinEachJoint fixes the points in global space from the pose of that
 * moment. Parents and joints hold node indices, while influences hold positions in the joint list.
 * Model() writes it all out, PosedPoints() computes the skinned result directly, and the static
 * functions supply ready-made rigs.
 */
#include "tests/runner/support/GltfRig.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "tests/runner/support/GltfBuffers.h"

namespace orvane::runner {

// Returns the node index, to be passed as the parent of later nodes. It equals the joint's
// position only while all nodes are joints: after a plain node pushed first, the first joint is
// node 1 but joint 0.
int GltfRig::Add(const std::string& name, int parent, const Eigen::Vector3d& translation) {
  RigNode node;
  node.name = name;
  node.parent = parent;
  node.translation = translation;
  nodes.push_back(node);
  joints.push_back(static_cast<int>(nodes.size() - 1));
  return static_cast<int>(nodes.size() - 1);
}

// Gives each joint three points of its own, offset in its local frame and not in one line, with
// full weight. A joint moved or added afterwards is not followed, and a second call would add the
// points again.
void GltfRig::SkinEachJoint() {
  for (size_t j = 0; j < joints.size(); ++j) {
    points.push_back(Global(joints[j]) * Eigen::Vector3d(0.1, 0.2, 0.0));
    influences.push_back({{static_cast<int>(j), 1.0f}});
    points.push_back(Global(joints[j]) * Eigen::Vector3d(-0.1, 0.2, 0.1));
    influences.push_back({{static_cast<int>(j), 1.0f}});
    points.push_back(Global(joints[j]) * Eigen::Vector3d(0.0, -0.2, 0.2));
    influences.push_back({{static_cast<int>(j), 1.0f}});
  }
}

Eigen::Affine3d GltfRig::Global(int n) const {
  // Up the parents in a loop: a line of nodes may be deeper than the stack.
  Eigen::Affine3d global = Eigen::Affine3d::Identity();
  for (int at = n; at >= 0; at = nodes[at].parent) {
    const RigNode& node = nodes[at];
    // Each parent is multiplied on the left, so the result maps from the node's own space out to
    // the root's. A negative n gives the identity.
    global = Eigen::Translation3d(node.translation) * node.rotation * Eigen::Scaling(node.scale) *
             global;
  }
  return global;
}

// The bind pose is the joint's present global unless bindOverride has an entry for its node index;
// the first match wins.
Eigen::Affine3d GltfRig::Bind(size_t j) const {
  for (const auto& [joint, pose] : bindOverride) {
    if (joint == joints[j]) return pose;
  }
  return Global(joints[j]);
}

// Without overrides each joint's global cancels its inverse bind, so the points come back where
// they were. Dividing by the weight total allows weights that do not add up to 1, but a total of
// zero gives no usable point. The mesh node's own transform plays no part, as in glTF skinning.
std::vector<Eigen::Vector3d> GltfRig::PosedPoints() const {
  std::vector<Eigen::Vector3d> posed;
  for (size_t p = 0; p < points.size(); ++p) {
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    double total = 0.0;
    for (const auto& [j, w] : influences[p]) {
      sum += w * (Global(joints[j]) * Bind(j).inverse() * points[p]);
      total += w;
    }
    posed.push_back(sum / total);
  }
  return posed;
}

tinygltf::Model GltfRig::Model() const {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.buffers.emplace_back();
  model.scenes.emplace_back();
  model.defaultScene = 0;
  for (const RigNode& n : nodes) {
    tinygltf::Node node;
    node.name = n.name;
    node.translation = {n.translation.x(), n.translation.y(), n.translation.z()};
    node.scale = {n.scale.x(), n.scale.y(), n.scale.z()};
    node.rotation = {n.rotation.x(), n.rotation.y(), n.rotation.z(), n.rotation.w()};
    model.nodes.push_back(node);
  }
  // Children are linked in a second pass, once all nodes are in the model, so a parent may come
  // later in the list than its child. A root with inScene unset stays in the model but belongs to
  // no scene.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].parent < 0) {
      if (nodes[i].inScene) model.scenes[0].nodes.push_back(static_cast<int>(i));
    } else {
      model.nodes[nodes[i].parent].children.push_back(static_cast<int>(i));
    }
  }
  std::vector<float> positions, inverseBinds;
  for (const Eigen::Vector3d& p : points)
    positions.insert(positions.end(), {float(p.x()), float(p.y()), float(p.z())});
  for (size_t j = 0; j < joints.size(); ++j) {
    const Eigen::Matrix4d m = Bind(j).inverse().matrix();
    // Written column by column, the order glTF uses for matrices.
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) inverseBinds.push_back(static_cast<float>(m(r, c)));
    }
  }
  tinygltf::Primitive primitive;
  primitive.attributes["POSITION"] =
      AppendAccessor(model, positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3);
  Eigen::Vector3f low = Eigen::Vector3f::Constant(1e30f), high = -low;
  for (const Eigen::Vector3d& p : points) {
    // Bounds are taken after the cast to float, so they match the stored values exactly. They go
    // to accessors.back(), which is the POSITION accessor only until the next append.
    low = low.cwiseMin(p.cast<float>());
    high = high.cwiseMax(p.cast<float>());
  }
  model.accessors.back().minValues = {low.x(), low.y(), low.z()};
  model.accessors.back().maxValues = {high.x(), high.y(), high.z()};
  size_t most = 1;
  for (const auto& list : influences) most = std::max(most, list.size());
  // Four influences fit in one attribute set, rounded up: five give (5 + 3) / 4 = 2 sets, the
  // second with one used slot. Unused slots keep joint 0 with weight 0, and starting from 1 writes
  // a set even when no point has influences.
  for (size_t s = 0; s < (most + 3) / 4; ++s) {
    std::vector<uint16_t> joint(points.size() * 4, 0);
    std::vector<float> weight(points.size() * 4, 0.0f);
    for (size_t p = 0; p < points.size(); ++p) {
      for (size_t k = 0; k < 4 && s * 4 + k < influences[p].size(); ++k) {
        joint[p * 4 + k] = static_cast<uint16_t>(influences[p][s * 4 + k].first);
        weight[p * 4 + k] = influences[p][s * 4 + k].second;
      }
    }
    primitive.attributes["JOINTS_" + std::to_string(s)] =
        AppendAccessor(model, joint, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 4);
    primitive.attributes["WEIGHTS_" + std::to_string(s)] =
        AppendAccessor(model, weight, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 4);
  }
  // Triangles over consecutive points, so that every point is used.
  std::vector<uint32_t> indices;
  // Comparing p + 2 with the size, rather than p with the size less 2, avoids wrapping round when
  // there are fewer than three points.
  for (uint32_t p = 0; p + 2 < points.size(); ++p) indices.insert(indices.end(), {p, p + 1, p + 2});
  primitive.indices =
      AppendAccessor(model, indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, 1);
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh mesh;
  mesh.primitives.push_back(primitive);
  model.meshes.push_back(mesh);
  tinygltf::Skin skin;
  skin.joints = joints;
  skin.inverseBindMatrices =
      AppendAccessor(model, inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 16);
  model.skins.push_back(skin);
  tinygltf::Node meshNode;
  meshNode.name = meshName;
  meshNode.mesh = 0;
  meshNode.skin = 0;
  // glTF does not allow a node both a matrix and separate translation, rotation or scale. A mesh
  // pose therefore takes the translation into its matrix, and a translation alone is written as
  // such.
  if (!meshPose.matrix().isIdentity(0.0)) {
    const Eigen::Matrix4d m = (Eigen::Translation3d(meshTranslation) * meshPose).matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) meshNode.matrix.push_back(m(r, c));
    }
  } else if (!meshTranslation.isZero(0.0)) {
    meshNode.translation = {meshTranslation.x(), meshTranslation.y(), meshTranslation.z()};
  }
  // The mesh node goes after the rig's own nodes, so the indices in the skin and in the child
  // lists stay right.
  model.nodes.push_back(meshNode);
  const int meshIndex = static_cast<int>(model.nodes.size() - 1);
  if (meshParent >= 0) {
    model.nodes[static_cast<size_t>(meshParent)].children.push_back(meshIndex);
  } else {
    model.scenes[0].nodes.push_back(meshIndex);
  }
  return model;
}

std::string GltfRig::Glb() const {
  tinygltf::Model model = Model();
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&model, out, false, true)) {
    throw std::runtime_error("tinygltf could not write the rig");
  }
  return out.str();
}

namespace {

// Branch()'s joints, not yet skinned; returns Hip.
int AddBranchJoints(GltfRig& rig) {
  int hip = rig.Add("Hip", -1, {0, 1, 0});
  int spine = rig.Add("Spine", hip, {0, 1, 0});
  // The inner Add runs first, so a parent gets a lower index than its child.
  rig.Add("Neck", rig.Add("Chest", spine, {0, 1, 0}), {0, 0.5, 0});
  rig.Add("Knee", rig.Add("Leg", hip, {0.3, -0.5, 0}), {0, -0.5, 0});
  return hip;
}

}  // namespace

GltfRig GltfRig::Branch() {
  GltfRig rig;
  AddBranchJoints(rig);
  rig.SkinEachJoint();
  return rig;
}

// The scale and turn are set before the skinning, so that the points and
// the bind pose carry them.
GltfRig GltfRig::ScaledTopJoint() {
  GltfRig rig;
  const int hip = AddBranchJoints(rig);
  rig.nodes[hip].scale = {1.2, 0.8, 1.5};
  rig.nodes[hip].rotation =
      Eigen::Quaterniond(Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 1, 0).normalized()));
  rig.SkinEachJoint();
  return rig;
}

// Prop and Lamp are nodes but not joints. Prop comes first, which shifts each joint's node index
// one above its position in the skin, and the leg is added before the spine, unlike in Branch().
GltfRig GltfRig::TopNodesAndBranchFirst() {
  GltfRig rig;
  RigNode prop;
  prop.name = "Prop";
  prop.translation = {2, 0, 1};
  prop.rotation = Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY()));
  rig.nodes.push_back(prop);
  int hip = rig.Add("Hip", -1, {0, 1, 0});
  rig.Add("Knee", rig.Add("Leg", hip, {0.3, -0.5, 0}), {0, -0.5, 0});
  rig.Add("Neck", rig.Add("Chest", rig.Add("Spine", hip, {0, 1, 0}), {0, 1, 0}), {0, 0.5, 0});
  rig.SkinEachJoint();
  RigNode lamp;
  lamp.name = "Lamp";
  lamp.translation = {1, 3, 2};
  rig.nodes.push_back(lamp);
  return rig;
}

GltfRig GltfRig::Line() {
  GltfRig rig;
  rig.Add("C", rig.Add("B", rig.Add("A", -1, {0, 0, 0}), {0, 1, 0}), {0, 1, 0});
  rig.SkinEachJoint();
  return rig;
}

GltfRig GltfRig::MovedArmature() {
  GltfRig rig;
  RigNode armature;
  armature.name = "Armature";
  armature.translation = {1, 2, 3};
  armature.rotation = Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitX());
  rig.nodes.push_back(armature);
  // The parent 0 is the Armature node, which is not a joint but still moves the joints: its
  // quarter turn about x takes Hip's offset (0, 1, 0) to (0, 0, 1), so Hip lies at (1, 2, 4).
  const int hip = rig.Add("Hip", 0, {0, 1, 0});
  rig.Add("Chest.001", rig.Add("Spine.001", hip, {0, 1, 0}), {0, 1, 0});
  rig.Add("Foot.L", rig.Add("Knee.L", rig.Add("Leg.L", hip, {0.3, -0.5, 0}), {0, -0.5, 0}),
          {0, -0.4, 0.1});
  rig.SkinEachJoint();
  rig.meshParent = 0;
  rig.meshPose = Eigen::Translation3d(0.5, -1, 2) *
                 Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitY().normalized());
  return rig;
}

bool WriteGltfModel(const tinygltf::Model& model, const std::string& path) {
  // Only a path ending in lower-case .glb is written as binary. The length test comes first
  // because size() - 4 would wrap round on a shorter path.
  const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
  tinygltf::Model copy = model;
  // Images and buffers are embedded, so the result is one file. A failed write is reported by the
  // return value, not thrown as in Glb().
  return tinygltf::TinyGLTF().WriteGltfSceneToFile(&copy, path, true, true, !binary, binary);
}

}  // namespace orvane::runner
