/*
 * Hangs cameras and lights on the nodes of a model that is otherwise written. CameraLightWriter
 * first notes the nodes whose pose must stay, the skin joints and animated ones; then each Add
 * asks On for a node, links it to the next free index and appends the camera or light. On gives
 * the object's node, re-posed if need be, or a new child, and remembers re-posed nodes so that
 * later arrivals are placed from the frame the node had before. Skins and animations must
 * therefore be in the model before the writer is made.
 */
#include "runner/formats/gltf/GltfCamerasLights.h"

#include <Eigen/Geometry>
#include <map>
#include <set>

#include "runner/formats/gltf/GltfNodePose.h"

namespace orvane::runner {

namespace {

// A full name's last part: the object's own name.
std::string LastName(const std::string& fullName) {
  // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
  return fullName.substr(fullName.rfind('.') + 1);
}

std::vector<double> Values(const Eigen::VectorXd& v) { return {v.data(), v.data() + v.size()}; }

// The node's pose in its parent's frame. A 16-value matrix wins over the separate parts, and
// missing parts count as identity.
Eigen::Affine3d LocalPose(const tinygltf::Node& node) {
  Eigen::Affine3d pose = Eigen::Affine3d::Identity();
  if (node.matrix.size() == 16) {
    for (int c = 0; c < 4; ++c) {
      // glTF stores matrices column by column, so row r of column c is at c * 4 + r.
      for (int r = 0; r < 4; ++r) pose.matrix()(r, c) = node.matrix[static_cast<size_t>(c * 4 + r)];
    }
    return pose;
  }
  if (node.translation.size() == 3) {
    pose.translate(Eigen::Vector3d(node.translation[0], node.translation[1], node.translation[2]));
  }
  if (node.rotation.size() == 4) {
    // glTF keeps a rotation as x, y, z, w, while Eigen's constructor takes w first. The calls
    // multiply from the right, giving translation * rotation * scale, so scale acts first on a
    // point.
    pose.rotate(
        Eigen::Quaterniond(node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]));
  }
  if (node.scale.size() == 3) {
    pose.scale(Eigen::Vector3d(node.scale[0], node.scale[1], node.scale[2]));
  }
  return pose;
}

class CameraLightWriter {
 public:
  CameraLightWriter(tinygltf::Model& model, const std::function<int(const std::string&)>& nodeOf)
      : model_(model), nodeOf_(nodeOf) {
    for (const tinygltf::Skin& skin : model.skins) {
      fixed_.insert(skin.joints.begin(), skin.joints.end());
    }
    for (const tinygltf::Animation& animation : model.animations) {
      for (const tinygltf::AnimationChannel& channel : animation.channels) {
        // A channel without a target node adds -1, which does no harm: On returns before its
        // lookup for negative nodes.
        fixed_.insert(channel.target_node);
      }
    }
  }

  void Add(const CameraRecord& source) {
    const int node =
        On(nodeOf_(source.object), LastName(source.object) + "_camera", source.offset, true);
    if (node < 0) return;
    tinygltf::Camera camera;
    camera.name = source.name;
    if (source.perspective) {
      camera.type = "perspective";
      camera.perspective.yfov = source.yfov;
      camera.perspective.aspectRatio = source.aspectRatio;
      camera.perspective.znear = source.znear;
      // A zfar of 0 or less stands for infinite range; with znear 0.1 the far plane becomes 1e8.
      camera.perspective.zfar = source.zfar > 0.0 ? source.zfar : source.znear * 1e9;
    } else {
      camera.type = "orthographic";
      camera.orthographic.xmag = source.xmag;
      camera.orthographic.ymag = source.ymag;
      camera.orthographic.znear = source.znear;
      camera.orthographic.zfar = source.zfar;
    }
    // The size before the push is the index the camera will have, so this must come before
    // push_back.
    model_.nodes[static_cast<size_t>(node)].camera = static_cast<int>(model_.cameras.size());
    model_.cameras.push_back(std::move(camera));
  }

  void Add(const LightRecord& source) {
    const int node =
        On(nodeOf_(source.object), LastName(source.object) + "_light", source.offset, false);
    if (node < 0) return;
    tinygltf::Light light;
    light.name = source.name;
    light.type = source.type;
    light.color = Values(source.color);
    light.intensity = source.intensity;
    light.range = source.range;
    if (source.type == "spot") {
      light.spot.innerConeAngle = source.innerConeAngle;
      light.spot.outerConeAngle = source.outerConeAngle;
    }
    tinygltf::Value::Object reference;
    reference["light"] = tinygltf::Value(static_cast<int>(model_.lights.size()));
    // Cannot overwrite another light: On returns a node only when its light slot is free, or a new
    // child.
    model_.nodes[static_cast<size_t>(node)].extensions["KHR_lights_punctual"] =
        tinygltf::Value(reference);
    model_.lights.push_back(std::move(light));
  }

 private:
  // The node a camera (or a light) at offset from node's frame goes on: node
  // itself when it stands there already or offset can be composed into its
  // pose, else a new child of it named name; -1 for no node.
  int On(int node, const std::string& name, const Eigen::Affine3d& offset, bool camera) {
    if (node < 0) return node;
    tinygltf::Node& n = model_.nodes[static_cast<size_t>(node)];
    const bool hasCamera = n.camera >= 0;
    const bool hasLight = n.extensions.count("KHR_lights_punctual") > 0;
    const bool slotFree = camera ? !hasCamera : !hasLight;
    // Where the node was turned for another, offset is from its frame
    // before that turn.
    auto turned = turned_.find(node);
    // A node turned by T now stands at L * T, so something meant for L * offset needs T⁻¹ * offset
    // from it. A light with the same offset as the camera that turned the node gets identity but
    // for rounding, hence the 1e-12 below, and shares the node; an unturned node needs exact
    // identity.
    const Eigen::Affine3d rest =
        turned == turned_.end() ? offset : turned->second.inverse(Eigen::Affine) * offset;
    if (slotFree && (turned == turned_.end() ? rest.matrix().isIdentity(0.0)
                                             : rest.matrix().isIdentity(1e-12))) {
      return node;
    }
    // Re-posing moves everything that hangs on the node's frame, so it is done only for a bare
    // node and at most once.
    if (slotFree && turned == turned_.end() && !hasCamera && !hasLight && n.children.empty() &&
        n.mesh < 0 && n.skin < 0 && fixed_.count(node) == 0) {
      // A turn under uneven scale gives shear, which translation, rotation and scale cannot
      // express; such an offset goes to the child below, whose matrix holds it unchanged.
      const Eigen::Affine3d composed = LocalPose(n) * offset;
      if (RelativeShear(composed) <= kGltfNoiseShear) {
        SetGltfNodePose(n, composed);
        turned_.emplace(node, offset);
        return node;
      }
    }
    tinygltf::Node child;
    child.name = name;
    const Eigen::Matrix4d m = rest.matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) child.matrix.push_back(m(r, c));
    }
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(child));
    // The node is looked up again because push_back may have moved the nodes, leaving n dangling.
    model_.nodes[static_cast<size_t>(node)].children.push_back(index);
    return index;
  }

  tinygltf::Model& model_;
  // A reference, so the caller's function must outlive the writer; a lambda converted in the
  // constructor call would not.
  const std::function<int(const std::string&)>& nodeOf_;
  std::set<int> fixed_;                    // skin joints and animated nodes
  std::map<int, Eigen::Affine3d> turned_;  // nodes an offset was composed into, with it
};

}  // namespace

void AddCamerasLights(tinygltf::Model& model, const SceneContentRecord& content,
                      const std::function<int(const std::string&)>& nodeOf) {
  CameraLightWriter writer(model, nodeOf);
  // Cameras go first, so where a camera and a light with different offsets share a bare node, the
  // camera is composed into it and the light gets a child.
  for (const CameraRecord& camera : content.cameras) writer.Add(camera);
  for (const LightRecord& light : content.lights) writer.Add(light);
}

}  // namespace orvane::runner
