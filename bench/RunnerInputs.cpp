/*
 * Builds the benchmark inputs: skinned characters and joint hierarchies written as binary glTF,
 * and scene files written as plain JSON text. The glTF writers start from NewModel, add joints
 * with AddNode while recording each joint's global position, fill a SkinnedMesh, hand both to
 * AddSkinnedMesh and end in Write. The JSON writers append to one string and pass it to WriteText.
 * Nothing is random or kept between calls, so the same size gives the same content. A failed write
 * is thrown as a runtime_error.
 */
#include "RunnerInputs.h"

#include <tiny_gltf.h>

#include <Eigen/Geometry>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tests/runner/support/GltfBuffers.h"

namespace bench {

namespace {

using orvane::runner::AppendAccessor;

// A model of one buffer and one scene.
tinygltf::Model NewModel() {
  // AddNode and AddSkinnedMesh write to scenes[0] without checking, so a model has to start here.
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.buffers.emplace_back();
  model.scenes.emplace_back();
  model.defaultScene = 0;
  return model;
}

// Appends a node and returns its index, which callers use as the parent of the next node and as a
// skin joint. A negative parent makes it a scene root; any other value must be the index of a node
// already added. The translation is relative to the parent.
int AddNode(tinygltf::Model& model, const std::string& name, int parent,
            const Eigen::Vector3d& translation) {
  tinygltf::Node node;
  node.name = name;
  node.translation = {translation.x(), translation.y(), translation.z()};
  model.nodes.push_back(node);
  const int index = static_cast<int>(model.nodes.size() - 1);
  if (parent < 0) {
    model.scenes[0].nodes.push_back(index);
  } else {
    model.nodes[parent].children.push_back(index);
  }
  return index;
}

// A mesh node under the scene root skinned to joints (whose global
// positions are jointAt, rotations identity), four influences a point.
struct SkinnedMesh {
  std::vector<float> positions;        // x, y, z per point
  std::vector<unsigned short> joints;  // 4 skin joint indices per point
  std::vector<float> weights;          // 4 per point
  std::vector<unsigned> triangles;
};

// joints and jointAt run in parallel: entry i of jointAt is the global position of node joints[i].
// The indices in mesh.joints count within joints and are not node indices.
void AddSkinnedMesh(tinygltf::Model& model, const std::string& name, const SkinnedMesh& mesh,
                    const std::vector<int>& joints, const std::vector<Eigen::Vector3d>& jointAt) {
  tinygltf::Skin skin;
  skin.joints = joints;
  std::vector<float> inverseBinds;
  for (const Eigen::Vector3d& at : jointAt) {
    // With identity rotations, the inverse of a joint's global transform is just the translation
    // by -at. The loops below emit it column by column, as glTF stores matrices, so a joint at x =
    // 0.1 has -0.1 as its 13th value.
    const Eigen::Matrix4d m = Eigen::Affine3d(Eigen::Translation3d(-at)).matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) inverseBinds.push_back(static_cast<float>(m(r, c)));
    }
  }
  skin.inverseBindMatrices =
      AppendAccessor(model, inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 16);
  model.skins.push_back(skin);
  tinygltf::Primitive primitive;
  primitive.attributes["POSITION"] =
      AppendAccessor(model, mesh.positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3);
  // glTF requires bounds on POSITION. Values cycle x, y, z, so i % 3 picks the axis: value 7 is
  // the y of point 2. The bounds go to accessors.back(), so they must be set before the next
  // AppendAccessor call.
  std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    low[i % 3] = std::min(low[i % 3], mesh.positions[i]);
    high[i % 3] = std::max(high[i % 3], mesh.positions[i]);
  }
  model.accessors.back().minValues = {low[0], low[1], low[2]};
  model.accessors.back().maxValues = {high[0], high[1], high[2]};
  primitive.attributes["JOINTS_0"] = AppendAccessor(
      model, mesh.joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 4);
  primitive.attributes["WEIGHTS_0"] =
      AppendAccessor(model, mesh.weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 4);
  primitive.indices = AppendAccessor(model, mesh.triangles, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                     TINYGLTF_TYPE_SCALAR, 1);
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh gltfMesh;
  gltfMesh.name = name;
  gltfMesh.primitives.push_back(primitive);
  model.meshes.push_back(gltfMesh);
  tinygltf::Node node;
  node.name = name;
  node.mesh = static_cast<int>(model.meshes.size() - 1);
  node.skin = static_cast<int>(model.skins.size() - 1);
  model.nodes.push_back(node);
  model.scenes[0].nodes.push_back(static_cast<int>(model.nodes.size() - 1));
}

void Write(tinygltf::Model& model, const std::string& path) {
  tinygltf::TinyGLTF gltf;
  // The flags are, in order: images not embedded, buffers embedded, no pretty printing, binary
  // output. The result is a single .glb that needs no .bin beside it.
  if (!gltf.WriteGltfSceneToFile(&model, path, false, true, false, true)) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

// Five limbs spread around a shared Hips joint, each a chain of 40 joints inside a tube of
// 16-point rings with its own mesh and skin. The benchmarks select a bone by the names given here,
// such as L2_20, so the naming must stay in step with them.
void WriteCharacterGlb(const std::string& path, size_t points) {
  constexpr int kLimbs = 5, kLimbJoints = 40, kRing = 16;
  constexpr double kStep = 0.1, kRadius = 0.05;
  tinygltf::Model model = NewModel();
  const int hips = AddNode(model, "Hips", -1, Eigen::Vector3d::Zero());
  // Both divisions round down, so the point count can fall short: 1000 points give 200 per limb,
  // 12 rings and 960 points in all. 1000000 comes out exact, with 12500 rings per limb.
  const size_t perMesh = points / kLimbs;
  for (int k = 0; k < kLimbs; ++k) {
    const double angle = 2.0 * M_PI * k / kLimbs;
    // The 0.3 keeps each limb tilted away from the Z axis without being parallel to it, so the
    // cross product below is never zero and side can be normalized.
    const Eigen::Vector3d dir(std::cos(angle), std::sin(angle), 0.3);
    const Eigen::Vector3d along = dir.normalized();
    const Eigen::Vector3d side = Eigen::Vector3d::UnitZ().cross(along).normalized();
    const Eigen::Vector3d up = along.cross(side);
    std::vector<int> joints{hips};
    std::vector<Eigen::Vector3d> jointAt{Eigen::Vector3d::Zero()};
    int parent = hips;
    for (int j = 1; j <= kLimbJoints; ++j) {
      parent =
          AddNode(model, "L" + std::to_string(k) + "_" + std::to_string(j), parent, along * kStep);
      joints.push_back(parent);
      jointAt.push_back(along * kStep * j);
    }
    SkinnedMesh mesh;
    // At least two rings, because t divides by rings - 1 and the triangles join neighbouring
    // rings.
    const size_t rings = std::max<size_t>(2, perMesh / kRing);
    for (size_t r = 0; r < rings; ++r) {
      // t is the position along the limb in joint steps, from 0 at the hips to 40 at the tip. The
      // last ring has t = 40, which the clamp puts in segment 39 with f = 1.
      const double t = kLimbJoints * static_cast<double>(r) / static_cast<double>(rings - 1);
      const int segment = std::min(kLimbJoints - 1, static_cast<int>(t));
      for (int i = 0; i < kRing; ++i) {
        const double a = 2.0 * M_PI * i / kRing;
        const Eigen::Vector3d p =
            along * (kStep * t) + kRadius * (std::cos(a) * side + std::sin(a) * up);
        mesh.positions.insert(mesh.positions.end(), {float(p.x()), float(p.y()), float(p.z())});
        // Four neighbouring joints, shares that vary around the ring.
        const float f = static_cast<float>(t - segment);
        // The four shares add up to 1 for any f and w0. With t = 20.25 and i = 1, f is 0.25 and
        // the shares are 0.15, 0.4875, 0.1625 and 0.2, on joints 19 to 22.
        const float w0 = 0.1f + 0.05f * static_cast<float>(i % 3);
        const float w[4] = {w0, (1.0f - f) * (0.8f - w0), f * (0.8f - w0), 0.2f};
        // The window starts one joint before the segment and is shifted to stay within skin joints
        // 0 to 40: segment 0 uses 0 to 3, segment 39 uses 37 to 40.
        int first = std::max(0, segment - 1);
        if (first + 3 > kLimbJoints) first = kLimbJoints - 3;
        for (int c = 0; c < 4; ++c) {
          mesh.joints.push_back(static_cast<unsigned short>(first + c));
          mesh.weights.push_back(w[c]);
        }
      }
    }
    for (size_t r = 0; r + 1 < rings; ++r) {
      for (unsigned i = 0; i < kRing; ++i) {
        const unsigned a = static_cast<unsigned>(r * kRing) + i;
        // The modulo closes the ring: for r = 0 and i = 15, a is 15 and b is 0, giving triangles
        // 15, 0, 31 and 0, 16, 31.
        const unsigned b = static_cast<unsigned>(r * kRing) + (i + 1) % kRing;
        mesh.triangles.insert(mesh.triangles.end(), {a, b, a + kRing, b, b + kRing, a + kRing});
      }
    }
    AddSkinnedMesh(model, "Body" + std::to_string(k), mesh, joints, jointAt);
  }
  Write(model, path);
}

// One hub with every other joint as its direct child, so a single node's child list grows with
// joints while the mesh stays at nine points.
void WriteStarGlb(const std::string& path, size_t joints) {
  tinygltf::Model model = NewModel();
  const int hub = AddNode(model, "Hub", -1, Eigen::Vector3d::Zero());
  std::vector<int> skinJoints{hub};
  std::vector<Eigen::Vector3d> jointAt{Eigen::Vector3d::Zero()};
  for (size_t i = 0; i < joints; ++i) {
    const double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(joints);
    const Eigen::Vector3d at(std::cos(a), std::sin(a), 0.001 * static_cast<double>(i % 7));
    skinJoints.push_back(AddNode(model, "J" + std::to_string(i), hub, at));
    jointAt.push_back(at);
  }
  SkinnedMesh mesh;
  for (unsigned p = 0; p < 9; ++p) {
    mesh.positions.insert(mesh.positions.end(),
                          {0.1f * static_cast<float>(p), 0.05f * static_cast<float>(p % 3), 0.0f});
    // Skin joint 0 is the hub, so point p follows J0 to J8 through index 1 + p. This needs at
    // least nine joints.
    mesh.joints.insert(mesh.joints.end(), {static_cast<unsigned short>(1 + p), 0, 0, 0});
    mesh.weights.insert(mesh.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
  }
  mesh.triangles = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  AddSkinnedMesh(model, "Skin", mesh, skinJoints, jointAt);
  Write(model, path);
}

// points sets both the length of a single joint chain and the number of mesh points, so both grow
// together: 2000 gives 2000 nested joints and 2000 points.
void WriteUnweightedGlb(const std::string& path, size_t points) {
  tinygltf::Model model = NewModel();
  std::vector<int> joints;
  std::vector<Eigen::Vector3d> jointAt;
  int parent = -1;
  for (size_t i = 0; i < points; ++i) {
    parent = AddNode(model, "J" + std::to_string(i), parent,
                     i == 0 ? Eigen::Vector3d::Zero() : Eigen::Vector3d(0.1, 0.01, 0));
    joints.push_back(parent);
    // The nodes hold steps relative to their parent, while jointAt needs the global position,
    // which is i equal steps from the origin.
    jointAt.push_back(Eigen::Vector3d(0.1, 0.01, 0) * static_cast<double>(i));
  }
  SkinnedMesh mesh;
  for (size_t p = 0; p < points; ++p) {
    const float x = 0.1f * static_cast<float>(p);
    mesh.positions.insert(mesh.positions.end(), {x, 0.2f * static_cast<float>(p % 2), 0.0f});
    // Only the first three points carry weight, each on its own joint. The others have four zero
    // weights, which is the case this input is for.
    const bool weighted = p < 3;
    mesh.joints.insert(mesh.joints.end(), {static_cast<unsigned short>(weighted ? p : 0), 0, 0, 0});
    mesh.weights.insert(mesh.weights.end(), {weighted ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f});
  }
  // Each triangle takes three new points, and up to two left over belong to none: with 200 points
  // there are 66 triangles, and points 198 and 199 stay loose.
  for (unsigned p = 0; p + 2 < points; p += 3)
    mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, p + 2});
  AddSkinnedMesh(model, "Skin", mesh, joints, jointAt);
  Write(model, path);
}

namespace {

// A file that cannot be opened leaves the stream failed, so the check after the output throws for
// that too.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteNullsJson(const std::string& path, size_t nulls) {
  std::string text = "{\"orvaneScene\": 2, \"objects\": [\n";
  for (size_t i = 0; i < nulls; ++i) {
    text += "{\"name\": \"N" + std::to_string(i) + "\", \"type\": \"null\"}";
    // JSON allows no trailing comma, so the last object gets only a line break. Zero nulls still
    // give a valid empty array.
    text += i + 1 < nulls ? ",\n" : "\n";
  }
  text += "]}\n";
  WriteText(path, text);
}

// A zigzag chain with joint i at x = i and y alternating between -0.2 and 0.2. The last pass of
// each loop writes the text that closes its array, so joints must be at least 2.
void WriteChainJson(const std::string& path, size_t joints) {
  std::string text =
      "{\"orvaneScene\": 2, \"objects\": [{\"name\": \"R\", \"type\": \"chain\", "
      "\"joints\": [";
  for (size_t i = 0; i < joints; ++i) {
    text += "[" + std::to_string(i) + ", " + (i % 2 ? "0.2" : "-0.2") + ", 0]";
    text += i + 1 < joints ? ", " : "], \"bones\": [";
  }
  // Bones lie between joints, so there is one fewer, numbered from 1: 1000 joints give B1 to B999,
  // which includes the middle bone B500 the benchmark selects.
  for (size_t b = 1; b < joints; ++b) {
    text += "{\"name\": \"B" + std::to_string(b) + "\"}";
    text += b + 1 < joints ? ", " : "], \"effector\": {\"name\": \"E\"}}]}\n";
  }
  WriteText(path, text);
}

}  // namespace bench
