// The assimp reader of rig files: nodes to nulls, the skeleton to chains at
// its bind pose, skinned meshes to envelopes, then the file's pose as the
// motion from there. docs/rig-import.md lists the rules in the order they
// are applied here.
#include "runner/formats/assimp/RigImport.h"

#include <assimp/commonMetaData.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#define ORVANE_IMPORT_IN_CHILD 1
#endif

#include "control/Host.h"
#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/record/NameCheck.h"

namespace orvane::runner {

namespace {

// A joint this close to its parent, as a fraction of the skeleton's size,
// is at the same place: the host refuses a bone of that length.
constexpr double kSamePlace = 1e-6;
// A joint's scale whose largest and smallest factors differ by more than
// this fraction is non-uniform.
constexpr double kUniformScale = 1e-4;
// A node pose this far from its bind pose, as a fraction of the skeleton's
// size, makes a posed file (float32 poses rarely agree to better).
constexpr double kPosedOffset = 1e-5;
// Float32 weights that sum to 1 come within a few units of 1e-7 of it; a
// point further off is reported.
constexpr double kWeightTotal = 1e-6;

PoseValue ToPose(const aiMatrix4x4& m) {
  PoseValue pose = PoseValue::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) pose.matrix()(r, c) = m[r][c];
  }
  return pose;
}

bool Finite(const PoseValue& pose) { return pose.matrix().allFinite(); }

// The names the objects of one model take, by the host's rule: a name it
// cannot hold has '.' and control characters made '_', a name that is taken
// gets the smallest free number appended.
class NameTable {
 public:
  std::string Take(const std::string& wanted, const char* defaultName) {
    std::string base = wanted.empty() ? defaultName : host::LegalName(wanted);
    if (base == kSceneRootName) base += "_";
    std::string name = base;
    for (long n = next_[base]; taken_.count(name); ++n) {
      name = base + std::to_string(n + 1);
      next_[base] = n + 1;
    }
    taken_.insert(name);
    return name;
  }

 private:
  std::set<std::string> taken_;
  std::map<std::string, long> next_;
};

struct Node {
  const aiNode* source = nullptr;
  int parent = -1;
  std::vector<int> children;
  std::string name;
  PoseValue fileGlobal = PoseValue::Identity();   // as the file has it
  PoseValue sceneGlobal = PoseValue::Identity();  // at the bind pose
  bool bone = false, joint = false;
  bool bound = false;              // a joint or below one: placed from the bind pose
  int owner = -1;                  // joints: the joint whose element it is (itself unless merged)
  std::vector<int> jointChildren;  // joints: the joints below, merges spliced in
  size_t size = 1;                 // joints: the joints in its subtree, itself included
  std::string object;              // the full name of the object made for it
  int elementName = -1;            // owners: the merged joint whose name the element takes
};

class Importer {
 public:
  Importer(const aiScene& scene, std::string source) : scene_(scene), source_(std::move(source)) {
    report_.source = source_;
  }

  RigImport Run() {
    Flatten(scene_.mRootNode, -1);
    ReadBinds();
    FindJoints();
    PlaceNodes();
    CheckScales();
    BuildJointTree();
    MakeObjects();
    MakeMeshes();
    ReadUnits();
    return RigImport{std::move(record_), std::move(report_)};
  }

 private:
  [[noreturn]] void Refuse(const std::string& what) { Fail(source_, what); }

  void Flatten(const aiNode* node, int parent) {
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{});
    Node& n = nodes_.back();
    n.source = node;
    n.parent = parent;
    n.name = node->mName.C_Str();
    const PoseValue local = ToPose(node->mTransformation);
    if (!Finite(local)) Refuse("node " + Quote(n.name) + " has a transform that is not finite");
    n.fileGlobal = parent < 0 ? local : nodes_[parent].fileGlobal * local;
    if (parent >= 0) nodes_[parent].children.push_back(index);
    byName_.emplace(n.name, index);
    for (unsigned i = 0; i < node->mNumChildren; ++i) Flatten(node->mChildren[i], index);
  }

  // The first node that holds mesh m, or -1.
  int NodeOfMesh(unsigned m) const {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const aiNode* s = nodes_[i].source;
      for (unsigned k = 0; k < s->mNumMeshes; ++k) {
        if (s->mMeshes[k] == m) return static_cast<int>(i);
      }
    }
    return -1;
  }

  // Bind global of a bone: the mesh node's global times the inverse offset.
  void ReadBinds() {
    for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
      const aiMesh& mesh = *scene_.mMeshes[m];
      const int node = NodeOfMesh(m);
      if (node < 0 || mesh.mNumBones == 0) continue;
      for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const std::string name = bone.mName.C_Str();
        if (bind_.count(name)) continue;
        PoseValue offset = ToPose(bone.mOffsetMatrix);
        PoseValue bind = nodes_[node].fileGlobal * offset.inverse(Eigen::Affine);
        if (!Finite(bind))
          Refuse("bone " + Quote(name) + " has an offset matrix that cannot be inverted");
        bind_.emplace(name, bind);
        boneOrder_.push_back(name);
      }
    }
    if (bind_.empty()) {
      Refuse("no skeleton: no mesh of the file is skinned to bones");
    }
    Note(report_, ImportRule::kBindPose,
         std::to_string(bind_.size()) + " bones, each at mesh node x inverse(offset matrix)");
  }

  void FindJoints() {
    for (const std::string& name : boneOrder_) {
      if (byName_.count(name) > 1) {
        Refuse("joint names are ambiguous: " + std::to_string(byName_.count(name)) +
               " nodes are named " + Quote(name) + ", and bones are found by name");
      }
    }
    // A bone below, for every node: children follow their parent in nodes_.
    std::vector<bool> boneBelow(nodes_.size(), false);
    for (size_t i = nodes_.size(); i-- > 0;) {
      Node& n = nodes_[i];
      n.bone = bind_.count(n.name) > 0;
      if (n.parent >= 0 && (n.bone || boneBelow[i])) boneBelow[n.parent] = true;
    }
    // Joints: the bones, and the nodes between two of them.
    for (Node& n : nodes_) {
      const bool underJoint = n.parent >= 0 && nodes_[n.parent].joint;
      n.joint =
          n.bone || (underJoint && boneBelow[&n - nodes_.data()] && n.source->mNumMeshes == 0);
    }
  }

  void PlaceNodes() {
    Eigen::AlignedBox3d box;
    for (Node& n : nodes_) {
      const bool underJoint = n.parent >= 0 && nodes_[n.parent].joint;
      const PoseValue local = ToPose(n.source->mTransformation);
      n.bound = n.bone || underJoint;
      if (n.bone) {
        n.sceneGlobal = bind_.at(n.name);
      } else if (underJoint) {
        n.sceneGlobal = nodes_[n.parent].sceneGlobal * local;
      } else {
        n.sceneGlobal = n.fileGlobal;
      }
      if (n.joint) box.extend(n.sceneGlobal.translation());
    }
    size_ = std::max(box.diagonal().norm(), 1e-12);
    if (box.isEmpty()) size_ = 1.0;
    std::string farthest;
    for (const Node& n : nodes_) {
      if (!n.bone) continue;
      double offset = (n.fileGlobal.matrix() - n.sceneGlobal.matrix()).cwiseAbs().maxCoeff();
      if (offset > report_.largestPoseOffset) {
        report_.largestPoseOffset = offset;
        farthest = n.name;
      }
    }
    posed_ = report_.largestPoseOffset > kPosedOffset * size_;
    if (posed_) {
      Note(report_, ImportRule::kPosedFile,
           "the node poses stand away from the bind pose (largest matrix difference " +
               std::to_string(report_.largestPoseOffset) + ", at " + Quote(farthest) +
               "); the scene keeps the file's pose, its envelopes bound at the bind pose");
    }
  }

  // In a posed file, the global motion of a node placed from the bind pose
  // to where the file has it; none otherwise.
  std::optional<PoseValue> Motion(int node) const {
    const Node& n = nodes_[node];
    if (!posed_ || !n.bound) return std::nullopt;
    return n.fileGlobal * n.sceneGlobal.inverse(Eigen::Affine);
  }

  void CheckScales() {
    for (const Node& n : nodes_) {
      if (!n.joint) continue;
      const PoseValue parent = n.parent >= 0 ? nodes_[n.parent].sceneGlobal : PoseValue::Identity();
      CheckScale(n.name, (parent.inverse(Eigen::Affine) * n.sceneGlobal).linear());
    }
    // A bone of no node becomes a null at its bind pose under the scene root,
    // and a joint of the glTF file written from the scene: the same rule.
    for (const auto& [name, bind] : bind_) {
      if (!byName_.count(name)) CheckScale(name, bind.linear());
    }
  }

  void CheckScale(const std::string& joint, const Eigen::Matrix3d& relative) {
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(relative);
    const Eigen::Vector3d s = svd.singularValues();
    if (!(s.minCoeff() > 0.0) || s.maxCoeff() / s.minCoeff() - 1.0 > kUniformScale) {
      Refuse("joint " + Quote(joint) + " has a non-uniform scale (" + std::to_string(s[0]) + ", " +
             std::to_string(s[1]) + ", " + std::to_string(s[2]) +
             ") relative to its parent; chains hold uniform scale only (put the scale on a "
             "node above the skeleton)");
    }
  }

  Eigen::Vector3d At(int joint) const { return nodes_[joint].sceneGlobal.translation(); }

  // The joints below joint, joints at its place merged into it and their
  // children taken in their place.
  void Collapse(int joint, int owner, std::vector<int>& out) {
    for (int c : nodes_[joint].children) {
      if (!nodes_[c].joint) continue;
      if ((At(c) - At(owner)).norm() <= kSamePlace * size_) {
        nodes_[c].owner = owner;
        std::string posed;
        if (posed_) {
          // Its points now move as the joint it merges into does.
          const PoseValue followed = *Motion(owner) * nodes_[c].sceneGlobal;
          const double away =
              (nodes_[c].fileGlobal.matrix() - followed.matrix()).cwiseAbs().maxCoeff();
          if (away > kPosedOffset * size_) {
            posed = "; in the file's pose it stands away from it (largest matrix difference " +
                    std::to_string(away) + "), and its points follow " + Quote(nodes_[owner].name);
          }
        }
        Note(report_, ImportRule::kZeroLengthLink,
             Quote(nodes_[c].name) + " is at the place of " + Quote(nodes_[owner].name) +
                 " and merged into it" + posed);
        Collapse(c, owner, out);
      } else {
        out.push_back(c);
      }
    }
  }

  void BuildJointTree() {
    for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
      const aiMesh& mesh = *scene_.mMeshes[m];
      for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
          if (bone.mWeights[w].mWeight != 0.0f) {
            weighted_.insert(bone.mName.C_Str());
            break;
          }
        }
      }
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (!n.joint || n.owner >= 0) continue;
      n.owner = static_cast<int>(i);
      ++report_.joints;
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].joint && nodes_[i].owner == static_cast<int>(i)) {
        Collapse(static_cast<int>(i), static_cast<int>(i), nodes_[i].jointChildren);
      }
    }
    for (size_t i = nodes_.size(); i-- > 0;) {
      Node& n = nodes_[i];
      if (!n.joint || n.owner != static_cast<int>(i)) continue;
      for (int c : n.jointChildren) n.size += nodes_[c].size;
    }
    // Joints merged into one element: it takes the name of the first of them
    // that skins points, so that a chain root at its first bone's place
    // leaves the name to the bone.
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (!n.joint) continue;
      Node& owner = nodes_[n.owner];
      if (owner.elementName < 0 ||
          (!weighted_.count(nodes_[owner.elementName].name) && weighted_.count(n.name))) {
        owner.elementName = static_cast<int>(i);
      }
    }
  }

  // The child a chain continues with: the one with the most joints below,
  // the first in the file among equals.
  int Continuing(const Node& joint) const {
    int best = -1;
    for (int c : joint.jointChildren) {
      if (best < 0 || nodes_[c].size > nodes_[best].size) best = c;
    }
    return best;
  }

  ObjectRecord& Add(ObjectKind kind, const std::string& name, const std::string& parent) {
    record_.objects.push_back(ObjectRecord{});
    ObjectRecord& o = record_.objects.back();
    o.kind = kind;
    o.name = name;
    o.parent = parent;
    return o;
  }

  std::string TakeName(const std::string& wanted, const char* defaultName) {
    std::string name = names_.Take(wanted, defaultName);
    if (!wanted.empty() && name != wanted) {
      Note(report_, ImportRule::kRename, Quote(wanted) + " -> " + Quote(name));
    }
    return name;
  }

  // Makes a chain from start through joint and its continuing children,
  // under parent; branches follow once the chain stands.
  void MakeChain(int start, int first, const std::string& parent, bool branch) {
    ObjectRecord& chain = Add(ObjectKind::kChain, names_.Take("", "root"), parent);
    const size_t index = record_.objects.size() - 1;
    chain.bindToPose = Motion(start);
    chain.chain.is3D = true;
    chain.chain.joints.push_back(At(start));
    ObjectRecord* made = &chain;
    std::vector<std::pair<int, int>> branches;  // (joint, child)
    if (branch) {
      // The first bone runs from the branching joint to the child; it is
      // no joint of the file and moves as the branching joint does.
      made->chain.bones.push_back(
          ElementRecord{names_.Take("", "bone"), {}, {}, {}, Motion(start)});
    }
    int joint = first;
    while (true) {
      Node& n = nodes_[joint];
      if (joint != start) record_.objects[index].chain.joints.push_back(At(joint));
      const int next = Continuing(n);
      if (next < 0) {
        ElementRecord effector;
        effector.name = n.object;
        effector.bindToPose = Motion(joint);
        record_.objects[index].chain.effector = effector;
        if (HasWeights(joint)) {
          Note(report_, ImportRule::kLeafWeights,
               Quote(n.name) + " -> effector " + Quote(effector.name));
        }
        break;
      }
      ElementRecord bone;
      bone.name = n.object;
      bone.bindToPose = Motion(joint);
      record_.objects[index].chain.bones.push_back(bone);
      for (int c : n.jointChildren) {
        if (c != next) branches.emplace_back(joint, c);
      }
      joint = next;
    }
    ++report_.chains;
    for (auto [at, child] : branches) {
      Note(report_, ImportRule::kTreeToChains,
           Quote(nodes_[at].name) + ": " + Quote(nodes_[child].name) +
               " starts a chain under it (the chain continues with " +
               Quote(nodes_[Continuing(nodes_[at])].name) + ", which has the most joints below)");
      MakeChain(at, child, nodes_[at].object, true);
    }
  }

  bool HasWeights(int joint) const {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].owner == joint && weighted_.count(nodes_[i].name)) return true;
    }
    return false;
  }

  // The file's top node stands for the scene root when it is a plain
  // grouping node (no transform, no mesh, not a joint), as is a node named
  // as the scene root that the glTF writer puts on top.
  bool IsSceneRoot(size_t i) const {
    const Node& n = nodes_[i];
    const bool plain = !n.joint && n.source->mNumMeshes == 0 &&
                       ToPose(n.source->mTransformation).matrix().isIdentity(0.0);
    return plain && (i == 0 || (n.name == kSceneRootName && nodes_[n.parent].parent < 0 &&
                                IsSceneRoot(n.parent)));
  }

  // The full name of the object a node's children go under.
  std::string ParentObject(int node) const {
    if (node < 0) return "";
    const Node& n = nodes_[node];
    return n.joint ? nodes_[n.owner].object : n.object;
  }

  void MakeObjects() {
    // Names of the file first, in node order, so that the generated names
    // of chain roots and branch bones take the numbers.
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (IsSceneRoot(i) || (n.joint && n.owner != static_cast<int>(i))) continue;
      const char* kind = n.joint ? "bone" : n.source->mNumMeshes == 1 ? "polymsh" : "null";
      n.object = TakeName(n.joint ? nodes_[n.elementName].name : n.name, kind);
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (IsSceneRoot(i)) {
        n.object = ParentObject(n.parent);
        continue;
      }
      if (!n.joint) {
        MakeNonJoint(static_cast<int>(i));
        continue;
      }
      if (n.owner != static_cast<int>(i)) continue;
      const bool root = n.parent < 0 || !nodes_[n.parent].joint;
      if (!root) continue;
      if (n.jointChildren.empty()) {
        ObjectRecord& null = Add(ObjectKind::kNull, n.object, ParentObject(n.parent));
        null.placement = Placement{true, false, n.sceneGlobal};
        null.bindToPose = Motion(static_cast<int>(i));
        ++report_.nulls;
        Note(report_, ImportRule::kLoneJoint, Quote(n.name) + " has no joint below: a null");
      } else {
        MakeChain(static_cast<int>(i), static_cast<int>(i), ParentObject(n.parent), false);
      }
    }
  }

  void MakeNonJoint(int index) {
    Node& n = nodes_[index];
    const aiNode& s = *n.source;
    const std::string parent = ParentObject(n.parent);
    if (s.mNumMeshes == 1) {
      ObjectRecord& mesh = Add(ObjectKind::kMesh, n.object, parent);
      mesh.placement = Placement{true, false, n.sceneGlobal};
      mesh.bindToPose = Motion(index);
      meshObjects_.emplace_back(record_.objects.size() - 1, s.mMeshes[0], index);
      return;
    }
    ObjectRecord& null = Add(ObjectKind::kNull, n.object, parent);
    null.placement = Placement{true, false, n.sceneGlobal};
    null.bindToPose = Motion(index);
    ++report_.nulls;
    Note(report_, ImportRule::kNonJointAncestor, Quote(n.name) + " -> null " + Quote(null.name));
    for (unsigned k = 0; k < s.mNumMeshes; ++k) {
      const aiMesh& m = *scene_.mMeshes[s.mMeshes[k]];
      ObjectRecord& mesh = Add(ObjectKind::kMesh, TakeName(m.mName.C_Str(), "polymsh"), n.object);
      mesh.placement = Placement{true, false, n.sceneGlobal};
      mesh.bindToPose = Motion(index);
      meshObjects_.emplace_back(record_.objects.size() - 1, s.mMeshes[k], index);
    }
  }

  // The element that deforms as bone name did; a bone of no node becomes a
  // null at its bind pose under the scene root.
  std::string DeformerOf(const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) return nodes_[nodes_[it->second].owner].object;
    auto made = outside_.find(name);
    if (made != outside_.end()) return made->second;
    ObjectRecord& null = Add(ObjectKind::kNull, TakeName(name, "null"), "");
    null.placement = Placement{true, false, bind_.at(name)};
    ++report_.nulls;
    Note(report_, ImportRule::kBoneOutsideTree,
         Quote(name) + " skins points but is no node: a null at its bind pose");
    outside_.emplace(name, null.name);
    return null.name;
  }

  void MakeMeshes() {
    for (auto [objectIndex, meshIndex, nodeIndex] : meshObjects_) {
      const aiMesh& mesh = *scene_.mMeshes[meshIndex];
      MeshRecord record;
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        Eigen::Vector3d point(p.x, p.y, p.z);
        if (!point.allFinite()) {
          Refuse("mesh " + Quote(mesh.mName.C_Str()) + ": point " + std::to_string(v) +
                 " is not finite");
        }
        record.points.push_back(point);
      }
      size_t skipped = 0;
      for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices < 3) {
          ++skipped;
          continue;
        }
        record.polygons.emplace_back(face.mIndices, face.mIndices + face.mNumIndices);
      }
      const std::string name = record_.objects[objectIndex].name;
      if (skipped) {
        Note(report_, ImportRule::kSkippedFaces,
             Quote(name) + ": " + std::to_string(skipped) + " faces of fewer than three points");
      }
      if (mesh.mNumBones > 0) record.envelopes.push_back(Envelope(mesh, name, nodeIndex));
      ++report_.meshes;
      report_.points += record.points.size();
      record_.objects[objectIndex].mesh = std::move(record);
    }
    if (report_.meshes == 0) Refuse("no mesh with polygons");
  }

  EnvelopeRecord Envelope(const aiMesh& mesh, const std::string& name, int nodeIndex) {
    EnvelopeRecord envelope;
    // The bind poses are the mesh node's pose in the file times the inverse
    // offsets: that is where the mesh was bound, also when it moves with a
    // joint from the bind pose to the file's pose.
    if (Motion(nodeIndex)) envelope.meshBind = nodes_[nodeIndex].fileGlobal;
    std::map<std::string, size_t> column;
    std::vector<size_t> columnOfBone;
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const std::string deformer = DeformerOf(mesh.mBones[b]->mName.C_Str());
      auto [it, added] = column.emplace(deformer, envelope.deformers.size());
      if (added) envelope.deformers.push_back(deformer);
      columnOfBone.push_back(it->second);
    }
    const size_t count = envelope.deformers.size(), points = mesh.mNumVertices;
    std::vector<double> sum(points * count, 0.0);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const aiVertexWeight& vw = bone.mWeights[w];
        if (vw.mVertexId >= points || !std::isfinite(vw.mWeight) || vw.mWeight < 0.0f) {
          Refuse("mesh " + Quote(name) + ", bone " + Quote(bone.mName.C_Str()) +
                 ": a weight is negative, not finite or for a point the mesh lacks");
        }
        sum[vw.mVertexId * count + columnOfBone[b]] += vw.mWeight;
      }
    }
    size_t unweighted = 0, off = 0;
    for (size_t p = 0; p < points; ++p) {
      double total = 0.0;
      for (size_t d = 0; d < count; ++d) total += sum[p * count + d];
      if (total == 0.0) {
        // The nearest deformer takes the point, as the host's envelopes do.
        const Eigen::Vector3d at =
            nodes_[nodeIndex].fileGlobal *
            Eigen::Vector3d(mesh.mVertices[p].x, mesh.mVertices[p].y, mesh.mVertices[p].z);
        size_t nearest = 0;
        double best = INFINITY;
        for (size_t d = 0; d < count; ++d) {
          double distance = (DeformerAt(envelope.deformers[d]) - at).norm();
          if (distance < best) best = distance, nearest = d;
        }
        sum[p * count + nearest] = 1.0;
        total = 1.0;
        ++unweighted;
      } else if (std::fabs(total - 1.0) > kWeightTotal) {
        if (off == 0 && report_.pointsOff == 0) {
          report_.lowestTotal = report_.highestTotal = total;
        }
        report_.lowestTotal = std::min(report_.lowestTotal, total);
        report_.highestTotal = std::max(report_.highestTotal, total);
        ++off;
      }
      for (size_t d = 0; d < count; ++d) sum[p * count + d] = sum[p * count + d] / total * 100.0;
    }
    if (off) {
      Note(report_, ImportRule::kWeightsNormalised,
           Quote(name) + ": " + std::to_string(off) + " of " + std::to_string(points) +
               " points did not sum to 1");
    }
    if (unweighted) {
      Note(report_, ImportRule::kUnweightedPoints,
           Quote(name) + ": " + std::to_string(unweighted) + " points had no weight");
    }
    report_.pointsOff += off;
    report_.pointsUnweighted += unweighted;
    envelope.weights = std::move(sum);
    return envelope;
  }

  Eigen::Vector3d DeformerAt(const std::string& object) const {
    for (const Node& n : nodes_) {
      if (n.object == object) return n.sceneGlobal.translation();
    }
    for (const auto& [bone, made] : outside_) {
      if (made == object) return bind_.at(bone).translation();
    }
    return Eigen::Vector3d::Zero();
  }

  void ReadUnits() {
    const aiMetadata* meta = scene_.mMetaData;
    aiString format;
    if (meta && meta->Get(AI_METADATA_SOURCE_FORMAT, format)) report_.format = format.C_Str();
    std::string stated;
    const char* keys[] = {
        "UnitScaleFactor", "OriginalUnitScaleFactor", "UpAxis",    "UpAxisSign",
        "FrontAxis",       "FrontAxisSign",           "CoordAxis", "CoordAxisSign"};
    for (const char* key : keys) {
      const aiMetadataEntry* entry = nullptr;
      for (unsigned k = 0; meta && k < meta->mNumProperties; ++k) {
        if (std::string(meta->mKeys[k].C_Str()) == key) entry = &meta->mValues[k];
      }
      if (!entry || !entry->mData) continue;
      std::string value;
      switch (entry->mType) {
        case AI_INT32:
          value = std::to_string(*static_cast<const int32_t*>(entry->mData));
          break;
        case AI_FLOAT:
          value = std::to_string(*static_cast<const float*>(entry->mData));
          break;
        case AI_DOUBLE:
          value = std::to_string(*static_cast<const double*>(entry->mData));
          break;
        default:
          continue;
      }
      stated += (stated.empty() ? "" : ", ") + std::string(key) + " " + value;
    }
    Note(report_, ImportRule::kUnitsAndAxes,
         stated.empty() ? "the file states no unit or axis; kept as they are"
                        : stated + "; kept as they are, nothing rescaled or turned");
  }

  const aiScene& scene_;
  const std::string source_;
  std::vector<Node> nodes_;
  std::multimap<std::string, int> byName_;
  std::map<std::string, PoseValue> bind_;
  std::vector<std::string> boneOrder_;
  std::set<std::string> weighted_;
  std::map<std::string, std::string> outside_;
  std::vector<std::tuple<size_t, unsigned, int>> meshObjects_;  // (object, mesh, node)
  NameTable names_;
  double size_ = 1.0;
  bool posed_ = false;  // the node poses stand away from the bind pose
  SceneRecord record_;
  ImportReport report_;
};

// Points are kept as the file has them: joining equal points would merge
// corners that only differed in attributes the scene does not hold.
constexpr unsigned kSteps = aiProcess_ValidateDataStructure;

void Configure(Assimp::Importer& importer) {
  // Joints parent joints, without helper nodes for FBX pivots.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
}

RigImport FromScene(const aiScene* scene, const Assimp::Importer& importer,
                    const std::string& source) {
  if (!scene || !scene->mRootNode) {
    Fail(source, std::string("cannot read the file: ") + importer.GetErrorString());
  }
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) Fail(source, "the file holds no complete scene");
  return Importer(*scene, source).Run();
}

}  // namespace

namespace {

// assimp's readers trust what a file says (sizes, indices), and a damaged or
// hostile file can crash them or overrun their own arrays. So the import is
// first done in a child process, with its output silenced: when the child
// dies, exits otherwise than normally or takes longer than kChildSeconds,
// the file is refused with a message, and this process never reads it
// through assimp. Otherwise this process imports it again, as the child did.
constexpr unsigned kChildSeconds = 300;

void ImportInChildFirst(const std::string& path) {
#ifdef ORVANE_IMPORT_IN_CHILD
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return;  // no child to be had: import here alone
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    alarm(kChildSeconds);
    try {
      Assimp::Importer importer;
      Configure(importer);
      FromScene(importer.ReadFile(path, kSteps), importer, path);
    } catch (...) {
      // A refusal: this process gives the same one with its message.
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  std::string how;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    how = "it took more than " + std::to_string(kChildSeconds) + " s";
  } else if (WIFSIGNALED(status)) {
    how = "it crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  } else {
    how = "it stopped with status " + std::to_string(WEXITSTATUS(status));
  }
  throw InputError(Printable(path) + ": cannot read the file: assimp's reader fails on it (" + how +
                   "); the file is damaged or not what its extension says");
#else
  (void)path;
#endif
}

}  // namespace

RigImport ImportRig(const std::string& path) {
  // Read the bytes ourselves so that a missing file gets the runner's message.
  ReadTextFile(path);
  ImportInChildFirst(path);
  Assimp::Importer importer;
  Configure(importer);
  // Files that name other files (a .gltf's buffers) are read from disk.
  const aiScene* scene = importer.ReadFile(path, kSteps);
  return FromScene(scene, importer, path);
}

RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source) {
  Assimp::Importer importer;
  Configure(importer);
  const aiScene* scene =
      importer.ReadFileFromMemory(bytes.data(), bytes.size(), kSteps, hint.c_str());
  return FromScene(scene, importer, source);
}

}  // namespace orvane::runner
