/*
 * Loads a glTF file and evaluates it at a given time, as a reference for the tests. ReadGltfFile
 * turns the child lists into a parent index per node, which NodeGlobalsAt needs to chain local
 * transforms. JointMatricesAt and SkinnedPointsAt build on those globals and multiply them by the
 * inverse bind matrices. Floats is the way to the float data for all of them, and a negative
 * animation index leaves the nodes in the pose they are stored with.
 */
#include "tests/runner/support/GltfAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane::runner {

namespace {

// The floats of accessor a (float components only), count x width.
std::vector<double> Floats(const tinygltf::Model& m, int a) {
  const tinygltf::Accessor& accessor = m.accessors[static_cast<size_t>(a)];
  const tinygltf::BufferView& view = m.bufferViews[static_cast<size_t>(accessor.bufferView)];
  const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(view.buffer)].data;
  const int width = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  // A byteStride of 0 means tightly packed elements: 12 bytes for three floats.
  const size_t stride = view.byteStride ? view.byteStride : sizeof(float) * width;
  std::vector<double> out;
  for (size_t i = 0; i < accessor.count; ++i) {
    for (int c = 0; c < width; ++c) {
      float f = 0.0f;
      std::memcpy(&f, data.data() + view.byteOffset + accessor.byteOffset + i * stride + c * 4, 4);
      out.push_back(f);
    }
  }
  return out;
}

// glTF's slerp of rotations, along the shorter arc.
Eigen::Vector4d Slerp(const Eigen::Vector4d& a, const Eigen::Vector4d& b, double t) {
  const double d = a.dot(b);
  // A quaternion and its negative are the same rotation, so the angle comes from the size of the
  // dot product and s flips b when it is negative: -0.6 gives the arc of 0.6. Rounding can lift
  // the product of unit quaternions just above 1, where acos would give NaN, hence the cap.
  const double angle = std::acos(std::min(1.0, std::fabs(d)));
  const double s = d < 0 ? -1.0 : 1.0;
  // Nearly equal rotations would divide by a sine close to zero; a normalized linear blend takes
  // over there.
  if (std::sin(angle) < 1e-12) return ((1 - t) * a + s * t * b).normalized();
  return (std::sin(angle * (1 - t)) / std::sin(angle) * a +
          s * std::sin(angle * t) / std::sin(angle) * b);
}

// The value of one channel at t, held at the first key before the range and at the last key after
// it. There must be at least one key, with the times in ascending order.
Eigen::VectorXd Sample(const tinygltf::Model& m, const tinygltf::AnimationSampler& sampler,
                       int width, bool rotation, double t) {
  const std::vector<double> in = Floats(m, sampler.input);
  const std::vector<double> out = Floats(m, sampler.output);
  const bool cubic = sampler.interpolation == "CUBICSPLINE";
  // A cubic key stores three values in a row: in-tangent, value, out-tangent. For a width of 3,
  // the value of key 2 starts at float (2 * 3 + 1) * 3 = 21.
  const int groups = cubic ? 3 : 1;
  auto value = [&](size_t k, int g) {
    return Eigen::Map<const Eigen::VectorXd>(out.data() + (k * groups + g) * width, width);
  };
  const int vg = cubic ? 1 : 0;
  Eigen::VectorXd v;
  if (t <= in.front()) {
    v = value(0, vg);
  } else if (t >= in.back()) {
    v = value(in.size() - 1, vg);
  } else {
    // Since t lies strictly inside the range, the search stops before the last key. A t equal to a
    // key moves on to that key, so STEP shows the new value from its key time on, and td is above
    // zero.
    size_t k = 0;
    while (in[k + 1] <= t) ++k;
    const double td = in[k + 1] - in[k], s = (t - in[k]) / td;
    if (sampler.interpolation == "STEP") {
      v = value(k, 0);
    } else if (cubic) {
      // The cubic Hermite form, from the left key's out-tangent and the right key's in-tangent.
      // Tangents are per second, so they are scaled by the interval td. Halfway, the two values
      // weigh 0.5 each and the tangents 0.125 td and -0.125 td.
      const double s2 = s * s, s3 = s2 * s;
      v = (2 * s3 - 3 * s2 + 1) * value(k, 1) + td * (s3 - 2 * s2 + s) * value(k, 2) +
          (-2 * s3 + 3 * s2) * value(k + 1, 1) + td * (s3 - s2) * value(k + 1, 0);
    } else if (rotation) {
      v = Slerp(value(k, 0), value(k + 1, 0), s);
    } else {
      v = (1 - s) * value(k, 0) + s * value(k + 1, 0);
    }
  }
  // A cubic blend of unit quaternions is not of unit length in general.
  if (rotation) v.normalize();
  return v;
}

}  // namespace

GltfFile ReadGltfFile(const std::string& path) {
  GltfFile file;
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  const bool loaded = binary ? loader.LoadBinaryFromFile(&file.model, &error, &warning, path)
                             : loader.LoadASCIIFromFile(&file.model, &error, &warning, path);
  // A failed load marks the test as failed but does not stop it.
  EXPECT_TRUE(loaded) << path << ": " << error;
  // Roots keep -1.
  file.parent.assign(file.model.nodes.size(), -1);
  for (size_t n = 0; n < file.model.nodes.size(); ++n) {
    for (int c : file.model.nodes[n].children) file.parent[static_cast<size_t>(c)] = int(n);
  }
  return file;
}

int AnimationNamed(const GltfFile& file, const std::string& name) {
  for (size_t a = 0; a < file.model.animations.size(); ++a) {
    if (file.model.animations[a].name == name) return static_cast<int>(a);
  }
  return -1;
}

// The key times of all the animation's samplers, sorted and merged; only exactly equal times
// collapse into one.
std::vector<double> AnimationKeyTimes(const GltfFile& file, int animation) {
  std::vector<double> times;
  for (const auto& sampler : file.model.animations[static_cast<size_t>(animation)].samplers) {
    const std::vector<double> in = Floats(file.model, sampler.input);
    times.insert(times.end(), in.begin(), in.end());
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

// Adds evenly spaced times inside the range of the keys, so that interpolation is checked too:
// keys 0 and 1 with between = 3 add 0.25, 0.5 and 0.75. The keys must be sorted, as their front
// and back are taken as the range; fewer than two keys come back alone.
std::vector<double> TimesToCheck(const std::vector<double>& keys, size_t between) {
  std::vector<double> times = keys;
  for (size_t i = 1; i <= between && keys.size() > 1; ++i) {
    times.push_back(keys.front() + (keys.back() - keys.front()) * double(i) / double(between + 1));
  }
  std::sort(times.begin(), times.end());
  return times;
}

std::vector<Eigen::Affine3d> NodeGlobalsAt(const GltfFile& file, int animation, double t) {
  const tinygltf::Model& m = file.model;
  const size_t count = m.nodes.size();
  std::vector<Eigen::Vector3d> T(count, Eigen::Vector3d::Zero()), S(count, Eigen::Vector3d::Ones());
  std::vector<Eigen::Quaterniond> R(count, Eigen::Quaterniond::Identity());
  std::vector<bool> matrix(count, false);
  for (size_t n = 0; n < count; ++n) {
    const tinygltf::Node& node = m.nodes[n];
    if (node.matrix.size() == 16) matrix[n] = true;
    if (node.translation.size() == 3)
      T[n] = {node.translation[0], node.translation[1], node.translation[2]};
    if (node.rotation.size() == 4) {
      // glTF stores x, y, z, w, while Eigen's constructor takes w first.
      R[n] = Eigen::Quaterniond(node.rotation[3], node.rotation[0], node.rotation[1],
                                node.rotation[2]);
    }
    if (node.scale.size() == 3) S[n] = {node.scale[0], node.scale[1], node.scale[2]};
  }
  // Channels replace the stored translation, rotation or scale one by one; what has no channel
  // keeps its stored value.
  if (animation >= 0) {
    const tinygltf::Animation& a = m.animations[static_cast<size_t>(animation)];
    for (const tinygltf::AnimationChannel& c : a.channels) {
      const auto& sampler = a.samplers[static_cast<size_t>(c.sampler)];
      const size_t n = static_cast<size_t>(c.target_node);
      if (c.target_path == "translation") T[n] = Sample(m, sampler, 3, false, t);
      if (c.target_path == "scale") S[n] = Sample(m, sampler, 3, false, t);
      if (c.target_path == "rotation") {
        const Eigen::VectorXd q = Sample(m, sampler, 4, true, t);
        R[n] = Eigen::Quaterniond(q[3], q[0], q[1], q[2]);
      }
    }
  }
  std::vector<Eigen::Affine3d> globals(count, Eigen::Affine3d::Identity());
  std::vector<bool> done(count, false);
  // A glTF node may be listed before its parent, so each node makes its parent first, and done
  // keeps a shared ancestor from being computed again.
  std::function<void(size_t)> make = [&](size_t n) {
    if (done[n]) return;
    Eigen::Affine3d local = Eigen::Affine3d::Identity();
    // A node stored as a matrix uses it as it stands, column by column; sampled values do not
    // reach it, and glTF does not allow such a node to be animated.
    if (matrix[n]) {
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) local.matrix()(r, c) = m.nodes[n].matrix[size_t(c * 4 + r)];
      }
    } else {
      // Scale acts first, then rotation, then translation.
      local = Eigen::Translation3d(T[n]) * R[n].normalized() * Eigen::Scaling(S[n]);
    }
    const int p = file.parent[n];
    if (p >= 0) make(static_cast<size_t>(p));
    globals[n] = p < 0 ? local : globals[static_cast<size_t>(p)] * local;
    done[n] = true;
  };
  for (size_t n = 0; n < count; ++n) make(n);
  return globals;
}

int NodeNamed(const GltfFile& file, const std::string& name) {
  for (size_t n = 0; n < file.model.nodes.size(); ++n) {
    if (file.model.nodes[n].name == name) return static_cast<int>(n);
  }
  return -1;
}

// Covers the first skin, and gives an empty map if the file has none. Entries are keyed by node
// name, so of two joints with the same name the later one stays.
std::map<std::string, Eigen::Affine3d> JointMatricesAt(const GltfFile& file, int animation,
                                                       double t) {
  const tinygltf::Model& m = file.model;
  std::map<std::string, Eigen::Affine3d> out;
  if (m.skins.empty()) return out;
  const std::vector<Eigen::Affine3d> globals = NodeGlobalsAt(file, animation, t);
  const tinygltf::Skin& skin = m.skins.front();
  const std::vector<double> ibm = Floats(m, skin.inverseBindMatrices);
  for (size_t j = 0; j < skin.joints.size(); ++j) {
    // glTF stores matrices by column, as Eigen does by default, so the 16 numbers map directly.
    Eigen::Matrix4d b = Eigen::Map<const Eigen::Matrix4d>(ibm.data() + j * 16);
    const size_t n = static_cast<size_t>(skin.joints[j]);
    out[m.nodes[n].name] = globals[n] * Eigen::Affine3d(b);
  }
  return out;
}

// Skins the first node that has both a mesh and a skin, with the points of its primitives one
// after another. The node's own transform is left out, as glTF defines for skinned meshes: the
// joints alone place the points.
std::vector<Eigen::Vector3d> SkinnedPointsAt(const GltfFile& file, int animation, double t) {
  const tinygltf::Model& m = file.model;
  const std::vector<Eigen::Affine3d> globals = NodeGlobalsAt(file, animation, t);
  std::vector<Eigen::Vector3d> out;
  for (const tinygltf::Node& node : m.nodes) {
    if (node.mesh < 0 || node.skin < 0) continue;
    const tinygltf::Skin& skin = m.skins[static_cast<size_t>(node.skin)];
    const std::vector<double> ibm = Floats(m, skin.inverseBindMatrices);
    std::vector<Eigen::Affine3d> joint;
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      Eigen::Matrix4d b = Eigen::Map<const Eigen::Matrix4d>(ibm.data() + j * 16);
      joint.push_back(globals[static_cast<size_t>(skin.joints[j])] * Eigen::Affine3d(b));
    }
    for (const tinygltf::Primitive& p : m.meshes[static_cast<size_t>(node.mesh)].primitives) {
      const std::vector<double> positions = Floats(m, p.attributes.at("POSITION"));
      const size_t points = positions.size() / 3;
      std::vector<Eigen::Vector3d> skinned(points, Eigen::Vector3d::Zero());
      // Each JOINTS_n and WEIGHTS_n pair holds four influences per point, and the sets add up in
      // the same sum, so a point with six influences draws on sets 0 and 1.
      for (int s = 0; p.attributes.count("JOINTS_" + std::to_string(s)); ++s) {
        const tinygltf::Accessor& ja =
            m.accessors[size_t(p.attributes.at("JOINTS_" + std::to_string(s)))];
        const tinygltf::BufferView& view = m.bufferViews[size_t(ja.bufferView)];
        // Joint indices are integers of one or two bytes, which Floats cannot read, so they are
        // taken from the buffer here. Tightly packed, four of them take 4 or 8 bytes.
        const unsigned char* data =
            m.buffers[size_t(view.buffer)].data.data() + view.byteOffset + ja.byteOffset;
        const std::vector<double> w = Floats(m, p.attributes.at("WEIGHTS_" + std::to_string(s)));
        for (size_t i = 0; i < points; ++i) {
          const Eigen::Vector3d at(positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]);
          for (int k = 0; k < 4; ++k) {
            size_t j = 0;
            const bool shorts = ja.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
            const size_t stride = view.byteStride ? view.byteStride : (shorts ? 8 : 4);
            if (shorts) {
              uint16_t v;
              std::memcpy(&v, data + i * stride + size_t(k) * 2, 2);
              j = v;
            } else {
              j = data[i * stride + size_t(k)];
            }
            // An unused slot has weight zero, and its joint index is not looked up.
            if (w[i * 4 + size_t(k)] != 0.0) skinned[i] += w[i * 4 + size_t(k)] * (joint[j] * at);
          }
        }
      }
      out.insert(out.end(), skinned.begin(), skinned.end());
    }
    break;
  }
  return out;
}

}  // namespace orvane::runner
