/*
 * Poses a glTF file's skeleton and deforms its skinned meshes on the CPU, so that a test can
 * compare the result with what it expects. SkinGltfFile loads the model, inverts the child lists
 * into parents, and places each node after its parent. Only then does it build one matrix per skin
 * joint and sum the weighted influences of each point. Component does the raw reading of matrices,
 * positions, joint indices and weights from the buffers.
 */
#include "tests/runner/support/GltfSkinning.h"

#include <tiny_gltf.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "tests/runner/support/GltfNodeLocal.h"

namespace orvane::runner {

namespace {

// Component i of element e of accessor a, as a double (floats, and the
// unsigned integer types that joint indices use).
double Component(const tinygltf::Model& model, int a, size_t e, int i) {
  const tinygltf::Accessor& accessor = model.accessors.at(static_cast<size_t>(a));
  const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
  const tinygltf::Buffer& buffer = model.buffers.at(static_cast<size_t>(view.buffer));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
  const int count = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  // A byteStride of 0 means tightly packed elements. For float VEC3 positions the stride is then 3
  // * 4 = 12, so component 1 of element 2 lies 2 * 12 + 1 * 4 = 28 bytes past the two offsets.
  const size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size * count);
  const unsigned char* at =
      buffer.data.data() + view.byteOffset + accessor.byteOffset + e * stride + i * size;
  switch (accessor.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // Copied bytewise because the address in the byte buffer need not be aligned for a float.
      std::memcpy(&f, at, sizeof f);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return *at;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t u;
      std::memcpy(&u, at, sizeof u);
      return u;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t u;
      std::memcpy(&u, at, sizeof u);
      return u;
    }
  }
  throw std::runtime_error("unexpected component type");
}

}  // namespace

GltfSkinnedFile SkinGltfFile(const std::string& path, const JointTurns& turns) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  const bool read = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                           : loader.LoadASCIIFromFile(&model, &error, &warning, path);
  if (!read) throw std::runtime_error(path + ": " + error);
  const size_t count = model.nodes.size();
  // glTF nodes name only their children, so the parents are found by inverting those lists; a node
  // that no list names keeps -1 and is a root.
  std::vector<int> parent(count, -1);
  for (size_t n = 0; n < count; ++n) {
    for (int c : model.nodes[n].children) parent.at(static_cast<size_t>(c)) = static_cast<int>(n);
  }
  std::vector<Eigen::Affine3d> rest(count), posed(count), motion(count);
  std::vector<bool> done(count, false);
  // Recurses to the parent first, since a file may list a child before it; done keeps each node
  // from being placed twice.
  std::function<void(size_t)> place = [&](size_t n) {
    if (done[n]) return;
    const int p = parent[n];
    if (p >= 0) place(static_cast<size_t>(p));
    rest[n] = (p < 0 ? Eigen::Affine3d::Identity() : rest[p]) * GltfNodeLocal(model.nodes[n]);
    motion[n] = p < 0 ? Eigen::Affine3d::Identity() : motion[p];
    auto turn = turns.find(model.nodes[n].name);
    if (turn != turns.end()) {
      const Eigen::Vector3d c = rest[n].translation();
      // Turns about c, in world axes, and leaves c itself in place; the parent's motion stands on
      // the left and so applies afterwards. With c = (0, 1, 0) and 90 degrees about Z, the point
      // (0, 2, 0) goes to (-1, 1, 0).
      motion[n] = motion[n] * Eigen::Translation3d(c) * Eigen::Affine3d(turn->second) *
                  Eigen::Translation3d(-c);
    }
    posed[n] = motion[n] * rest[n];
    done[n] = true;
  };
  std::set<int> joints;
  for (const tinygltf::Skin& skin : model.skins)
    joints.insert(skin.joints.begin(), skin.joints.end());
  GltfSkinnedFile file;
  for (size_t n = 0; n < count; ++n) {
    place(n);
    const tinygltf::Node& node = model.nodes[n];
    file.nodes.push_back({node.name, parent[n] < 0 ? "" : model.nodes[parent[n]].name,
                          node.skin >= 0 && node.mesh >= 0, joints.count(static_cast<int>(n)) > 0});
  }
  for (size_t n = 0; n < count; ++n) {
    const tinygltf::Node& node = model.nodes[n];
    if (node.skin < 0 || node.mesh < 0) continue;
    const tinygltf::Skin& skin = model.skins.at(static_cast<size_t>(node.skin));
    std::vector<Eigen::Affine3d> jointMatrix;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      Eigen::Affine3d inverseBind = Eigen::Affine3d::Identity();
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
          // glTF stores matrices by column, hence c * 4 + r: the X translation (r = 0, c = 3) is
          // component 12.
          inverseBind.matrix()(r, c) = Component(model, skin.inverseBindMatrices, j, c * 4 + r);
        }
      }
      // Kept in the order of skin.joints, because the JOINTS_n values index that list and not the
      // model's nodes.
      jointMatrix.push_back(posed.at(static_cast<size_t>(skin.joints[j])) * inverseBind);
    }
    std::vector<Eigen::Vector3d>& out = file.points[node.name];
    for (const tinygltf::Primitive& primitive : model.meshes.at(node.mesh).primitives) {
      const int position = primitive.attributes.at("POSITION");
      const size_t points = model.accessors.at(static_cast<size_t>(position)).count;
      for (size_t p = 0; p < points; ++p) {
        const Eigen::Vector3d at(Component(model, position, p, 0), Component(model, position, p, 1),
                                 Component(model, position, p, 2));
        Eigen::Vector3d sum = Eigen::Vector3d::Zero();
        // Influences come in sets of four, JOINTS_0, JOINTS_1 and so on; the first missing number
        // ends the loop.
        for (int set = 0; primitive.attributes.count("JOINTS_" + std::to_string(set)); ++set) {
          const int joints = primitive.attributes.at("JOINTS_" + std::to_string(set));
          const int weights = primitive.attributes.at("WEIGHTS_" + std::to_string(set));
          for (int k = 0; k < 4; ++k) {
            const double w = Component(model, weights, p, k);
            // Skipping unused slots also keeps a joint that has only zero weights out of
            // file.weights.
            if (w == 0.0) continue;
            const size_t j = static_cast<size_t>(Component(model, joints, p, k));
            // The weights are used as stored, without normalising, so a sum other than 1 shows up
            // in the point's position.
            sum += w * (jointMatrix.at(j) * at);
            file.weights[model.nodes.at(static_cast<size_t>(skin.joints.at(j))).name] += w;
          }
        }
        out.push_back(sum);
      }
    }
  }
  return file;
}

double SizeOf(const std::vector<Eigen::Vector3d>& points) {
  Eigen::AlignedBox3d box;
  for (const Eigen::Vector3d& p : points) box.extend(p);
  // A box that no point extended has inverted corners and no meaningful diagonal, so no points
  // give 0.
  return box.isEmpty() ? 0.0 : box.diagonal().norm();
}

}  // namespace orvane::runner
