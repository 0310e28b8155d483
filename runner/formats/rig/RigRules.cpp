// The import rules: nodes to nulls, the skeleton to chains at its bind
// pose, skinned meshes to envelopes, then the file's pose as the motion
// from there. docs/rig-import.md lists the rules in the order they are
// applied here.
#include "runner/formats/rig/RigRules.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/rig/ClipImport.h"
#include "runner/formats/rig/RawContent.h"
#include "runner/record/EnvelopeBudget.h"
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

struct Node {
  const RawNode* raw = nullptr;
  int parent = -1;
  std::vector<int> children;
  PoseValue fileGlobal = PoseValue::Identity();   // as the file has it
  PoseValue sceneGlobal = PoseValue::Identity();  // at the bind pose
  bool bone = false, joint = false;
  bool bound = false;              // a joint or below one: placed from the bind pose
  int owner = -1;                  // joints: the joint whose element it is (itself unless merged)
  std::vector<int> jointChildren;  // joints: the joints below, merges spliced in
  size_t size = 1;                 // joints: the joints in its subtree, itself included
  bool weighted = false;           // owners: a joint merged into it (or itself) skins points
  std::string object;              // the full name of the object made for it
  int elementName = -1;            // owners: the merged joint whose name the element takes
  bool animated = false;           // a clip keys it
  bool keepsOwn = false;           // merged, but a clip moves it apart: a null of its own
  bool startsChain = false;        // a chain boundary kept: starts a chain under its parent
  std::string rootObject;          // startsChain: the full name of its chain's root
};

// A joint whose smallest scale is at most this fraction of its largest is
// flattened.
constexpr double kFlattened = 1e-12;

class RigRules {
 public:
  explicit RigRules(const RawRig& raw) : raw_(raw) { report_.source = raw.source; }

  RigImport Run() {
    ReadNodes();
    ReadClips();
    ReadBinds();
    FindJoints();
    PlaceNodes();
    CheckScales();
    BuildJointTree();
    KeepAnimatedLinks();
    MakeObjects();
    MakeOwnNullsAndDrivers();
    MakeMeshes();
    RecordFileOrder();
    CarryRawContent(
        raw_,
        [this](const std::string& node) {
          auto it = byName_.find(node);
          return it == byName_.end() ? std::string() : ParentObject(it->second);
        },
        record_, report_);
    ReadUnits();
    CarryFileClips(record_, report_, FileNodes(), clips_, drivers_, raw_.source);
    RigImport done{std::move(record_), std::move(report_), RigSource{}};
    done.source.meshObjects = std::move(meshNames_);
    return done;
  }

 private:
  [[noreturn]] void Refuse(const std::string& what) { Fail(raw_.source, what); }

  const std::string& NameOf(int node) const { return nodes_[node].raw->name; }

  void ReadNodes() {
    nodes_.resize(raw_.nodes.size());
    meshNode_.assign(raw_.meshes.size(), -1);
    for (size_t i = 0; i < raw_.nodes.size(); ++i) {
      const RawNode& r = raw_.nodes[i];
      Node& n = nodes_[i];
      n.raw = &r;
      n.parent = r.parent;
      if (n.parent >= static_cast<int>(i) || (n.parent < 0 && i > 0)) {
        Refuse("node " + Quote(r.name) + " does not come after its parent");
      }
      if (!Finite(r.local)) Refuse("node " + Quote(r.name) + " has a transform that is not finite");
      n.fileGlobal = n.parent < 0 ? r.local : nodes_[n.parent].fileGlobal * r.local;
      if (n.parent >= 0) nodes_[n.parent].children.push_back(static_cast<int>(i));
      byName_.emplace(r.name, static_cast<int>(i));
      for (unsigned m : r.meshes) {
        if (m >= raw_.meshes.size())
          Refuse("node " + Quote(r.name) + " holds a mesh the file lacks");
        if (meshNode_[m] < 0) meshNode_[m] = static_cast<int>(i);
      }
    }
  }

  void ReadClips() {
    clips_ = CheckFileClips(raw_, report_);
    std::set<std::string> keyed;
    for (const ClipRecord& clip : clips_) {
      for (const ChannelRecord& channel : clip.channels) keyed.insert(channel.target);
    }
    for (Node& n : nodes_) n.animated = keyed.count(n.raw->name) > 0;
  }

  // The file's nodes as its clips animate them.
  std::vector<MotionNode> FileNodes() const {
    std::vector<MotionNode> nodes(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
      nodes[i].name = nodes_[i].raw->name;
      nodes[i].parent = nodes_[i].parent;
      nodes[i].rest = nodes_[i].raw->local;
    }
    return nodes;
  }

  // Where mesh m was bound, by the format's rule (RawRig::meshBind).
  PoseValue MeshBind(size_t m) const {
    const RawMesh& mesh = raw_.meshes[m];
    switch (raw_.meshBind) {
      case MeshBindRule::kScene:
        return PoseValue::Identity();
      case MeshBindRule::kAtJoints:
        if (mesh.bindShape) return nodes_[0].fileGlobal * shapeAt_[m];
        for (const RawBone& bone : mesh.bones) {
          auto it = byName_.find(bone.name);
          if (it != byName_.end()) return nodes_[it->second].fileGlobal * Offset(m, bone);
        }
        break;
      case MeshBindRule::kMeshNode:
        break;
    }
    return nodes_[meshNode_[m]].fileGlobal;
  }

  // The offset of bone of mesh m as the format means it. A Collada skin's
  // bind shape stands at its bind-shape matrix S in the space of the
  // parent of the node that holds the mesh (P, below the file's top node,
  // which holds assimp's unit and axis), and its inverse bind matrices
  // (IBM) take the file's world to each joint's: the file's offset is
  // IBM x P x S, where assimp gives IBM x S.
  PoseValue Offset(size_t m, const RawBone& bone) const { return bone.offset * shapePlace_[m]; }

  void ReadShapePlaces() {
    shapePlace_.assign(raw_.meshes.size(), PoseValue::Identity());
    shapeAt_.assign(raw_.meshes.size(), PoseValue::Identity());
    if (raw_.meshBind != MeshBindRule::kAtJoints) return;
    for (size_t m = 0; m < raw_.meshes.size(); ++m) {
      const std::optional<PoseValue>& shape = raw_.meshes[m].bindShape;
      const int node = meshNode_[m];
      if (!shape || node < 0) continue;
      shapeAt_[m] = *shape;
      // Under the top node, the offsets hold the whole bind shape.
      if (nodes_[node].parent <= 0) continue;
      shapeAt_[m] = nodes_[0].fileGlobal.inverse(Eigen::Affine) *
                    nodes_[nodes_[node].parent].fileGlobal * *shape;
      shapePlace_[m] = shape->inverse(Eigen::Affine) * shapeAt_[m];
      if (!Finite(shapePlace_[m]))
        Refuse("mesh " + Quote(raw_.meshes[m].name) +
               " has a bind-shape matrix that cannot be inverted");
    }
  }

  // Bind global of a bone: its mesh's bind times the inverse offset, from
  // the first mesh that has the bone.
  void ReadBinds() {
    ReadShapePlaces();
    meshBind_.resize(raw_.meshes.size(), PoseValue::Identity());
    for (size_t m = 0; m < raw_.meshes.size(); ++m) {
      const RawMesh& mesh = raw_.meshes[m];
      const int node = meshNode_[m];
      if (node < 0 || mesh.bones.empty()) continue;
      meshBind_[m] = MeshBind(m);
      if (!Finite(meshBind_[m]))
        Refuse("mesh " + Quote(mesh.name) + " has a bind that is not finite");
      for (const RawBone& bone : mesh.bones) {
        if (bind_.count(bone.name)) continue;
        PoseValue bind = meshBind_[m] * Offset(m, bone).inverse(Eigen::Affine);
        if (!Finite(bind))
          Refuse("bone " + Quote(bone.name) + " has an offset matrix that cannot be inverted");
        bind_.emplace(bone.name, bind);
        boneOrder_.push_back(bone.name);
      }
    }
    if (bind_.empty()) {
      Refuse("no skeleton: no mesh of the file is skinned to bones");
    }
    const char* rule = raw_.meshBind == MeshBindRule::kScene ? "inverse(offset matrix)"
                       : raw_.meshBind == MeshBindRule::kAtJoints
                           ? "the mesh's bind x inverse(offset matrix)"
                           : "mesh node x inverse(offset matrix)";
    Note(report_, ImportRule::kBindPose, std::to_string(bind_.size()) + " bones, each at " + rule);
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
      n.bone = bind_.count(n.raw->name) > 0;
      if (n.parent >= 0 && (n.bone || boneBelow[i])) boneBelow[n.parent] = true;
    }
    // Joints: the bones, the nodes between two of them, and the nodes
    // below a joint that the file holds as bones of its skeleton whether
    // or not they skin points (an FBX exporter's `_end` leaf bones).
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      const bool underJoint = n.parent >= 0 && nodes_[n.parent].joint;
      n.joint = n.bone || (underJoint && (boneBelow[i] || n.raw->limb) && n.raw->meshes.empty());
    }
  }

  void PlaceNodes() {
    Eigen::AlignedBox3d box;
    for (Node& n : nodes_) {
      const bool underJoint = n.parent >= 0 && nodes_[n.parent].joint;
      n.bound = n.bone || underJoint;
      if (n.bone) {
        n.sceneGlobal = bind_.at(n.raw->name);
      } else if (underJoint) {
        n.sceneGlobal = nodes_[n.parent].sceneGlobal * n.raw->local;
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
        farthest = n.raw->name;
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

  // The motion of a chain root that starts at joint: the joint's, but for
  // a non-uniform scale, which the root does not take (its elements are
  // placed by their own motions, and a split's new chains are made as the
  // root stands): the motion's turn and mean scale about the joint, taking
  // it to the joint's place in the file. None where the joint has none.
  std::optional<PoseValue> RootMotion(int joint) const {
    std::optional<PoseValue> motion = Motion(joint);
    if (!motion || Uniform(motion->linear())) return motion;
    Eigen::Matrix3d turn, scaling;
    motion->computeRotationScaling(&turn, &scaling);
    const double mean = std::cbrt(std::fabs(scaling.determinant()));
    PoseValue root = PoseValue::Identity();
    root.linear() = turn * mean;
    root.translation() = nodes_[joint].fileGlobal.translation() - root.linear() * At(joint);
    return root;
  }

  void CheckScales() {
    for (const Node& n : nodes_) {
      // A chain stands in the scene by global poses, so the scale between
      // a skeleton's top joint and the nodes above it is theirs: only the
      // scale between two joints would be lost.
      if (!n.joint || n.parent < 0 || !nodes_[n.parent].joint) continue;
      const PoseValue parent = nodes_[n.parent].sceneGlobal;
      CheckScale(n.raw->name, (parent.inverse(Eigen::Affine) * n.sceneGlobal).linear());
    }
    // A posed file's joints stand by their file poses: a joint the file
    // pose flattens (a scale of 0 along an axis) leaves its chain no frame.
    for (const Node& n : nodes_) {
      if (!posed_ || !n.joint) continue;
      Eigen::JacobiSVD<Eigen::Matrix3d> svd(n.fileGlobal.linear());
      const Eigen::Vector3d s = svd.singularValues();
      if (!(s.minCoeff() > kFlattened * s.maxCoeff())) {
        Refuse("joint " + Quote(n.raw->name) +
               ": the file pose flattens it (its scales there are " + std::to_string(s[0]) + ", " +
               std::to_string(s[1]) + ", " + std::to_string(s[2]) +
               "); a chain's joints need a scale above 0 along every axis");
      }
    }
    // A bone of no node becomes a null at its bind pose under the scene root,
    // and a joint of the glTF file written from the scene: the same rule.
    for (const auto& [name, bind] : bind_) {
      if (!byName_.count(name)) CheckScale(name, bind.linear());
    }
  }

  static bool Uniform(const Eigen::Matrix3d& linear) {
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(linear);
    const Eigen::Vector3d s = svd.singularValues();
    return s.minCoeff() > 0.0 && s.maxCoeff() / s.minCoeff() - 1.0 <= kUniformScale;
  }

  void CheckScale(const std::string& joint, const Eigen::Matrix3d& relative) {
    if (!Uniform(relative)) {
      Eigen::JacobiSVD<Eigen::Matrix3d> svd(relative);
      const Eigen::Vector3d s = svd.singularValues();
      Refuse("joint " + Quote(joint) + " has a non-uniform scale (" + std::to_string(s[0]) + ", " +
             std::to_string(s[1]) + ", " + std::to_string(s[2]) +
             ") relative to its parent; chains hold uniform scale only (put the scale on a node "
             "above the skeleton)");
    }
  }

  Eigen::Vector3d At(int joint) const { return nodes_[joint].sceneGlobal.translation(); }

  // True when joint c, at the place of its parent joint end, is where one
  // chain ends and the next starts, as a split leaves it: c skins no
  // points, c is end's only joint child, and c's only joint child stands
  // at c's place with joints away from it below (the next chain's first
  // bone). Such a link is kept, so that a split file reads back split.
  bool IsChainBoundary(int end, int c) const {
    if (weighted_.count(NameOf(c))) return false;
    for (int other : nodes_[end].children) {
      if (other != c && nodes_[other].joint) return false;
    }
    // The joint below: c's only joint child, at its place, with joints
    // below it away from it, so that the chain c starts has a bone.
    int first = -1;
    for (int below : nodes_[c].children) {
      if (!nodes_[below].joint) continue;
      if (first >= 0) return false;
      first = below;
    }
    if (first < 0 || (At(first) - At(c)).norm() > kSamePlace * size_) return false;
    bool away = false;
    for (int next : nodes_[first].children) {
      if (!nodes_[next].joint) continue;
      if ((At(next) - At(first)).norm() <= kSamePlace * size_) return false;
      away = true;
    }
    return away;
  }

  // The joints below owner, joints at its place merged into it and their
  // children taken in their place, depth first in the file's order. The
  // walk keeps its own stack: a line of merged joints is as deep as the
  // file makes it.
  void Collapse(int owner) {
    std::vector<int>& out = nodes_[owner].jointChildren;
    std::vector<std::pair<int, size_t>> stack{{owner, 0}};  // (joint, next child)
    while (!stack.empty()) {
      const int joint = stack.back().first;
      const size_t k = stack.back().second++;
      if (k == nodes_[joint].children.size()) {
        stack.pop_back();
        continue;
      }
      const int c = nodes_[joint].children[k];
      if (!nodes_[c].joint) continue;
      if ((At(c) - At(owner)).norm() > kSamePlace * size_) {
        out.push_back(c);
        continue;
      }
      if (joint == owner && IsChainBoundary(owner, c)) {
        nodes_[c].startsChain = true;
        Note(report_, ImportRule::kTreeToChains,
             Quote(NameOf(c)) + " is at the place of " + Quote(NameOf(owner)) +
                 ", where a chain ends: it starts a chain under it");
        continue;
      }
      nodes_[c].owner = owner;
      std::string posed;
      if (posed_) {
        // Its points now move as the joint it merges into does.
        const PoseValue followed = *Motion(owner) * nodes_[c].sceneGlobal;
        const double away =
            (nodes_[c].fileGlobal.matrix() - followed.matrix()).cwiseAbs().maxCoeff();
        if (away > kPosedOffset * size_) {
          posed = "; in the file's pose it stands away from it (largest matrix difference " +
                  std::to_string(away) + "), and its points follow " + Quote(NameOf(owner));
        }
      }
      Note(report_, ImportRule::kZeroLengthLink,
           Quote(NameOf(c)) + " is at the place of " + Quote(NameOf(owner)) +
               " and merged into it" + posed);
      stack.emplace_back(c, 0);
    }
  }

  void BuildJointTree() {
    for (const RawMesh& mesh : raw_.meshes) {
      for (const RawBone& bone : mesh.bones) {
        for (const RawWeight& w : bone.weights) {
          if (w.weight != 0.0) {
            weighted_.insert(bone.name);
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
      if (nodes_[i].joint && nodes_[i].owner == static_cast<int>(i)) Collapse(static_cast<int>(i));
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
      const bool weighted = weighted_.count(n.raw->name) > 0;
      if (weighted) owner.weighted = true;
      // A kept chain boundary names its chain's root, not the first bone.
      if (n.startsChain) continue;
      if (owner.elementName < 0 || (!weighted_.count(NameOf(owner.elementName)) && weighted)) {
        owner.elementName = static_cast<int>(i);
      }
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].startsChain && nodes_[i].elementName < 0) {
        nodes_[i].elementName = static_cast<int>(i);
      }
    }
  }

  // True when a clip moves a node from joint up to its owner, the owner
  // left out.
  bool MovedBelowOwner(int joint) const {
    for (int n = joint; n >= 0 && n != nodes_[joint].owner; n = nodes_[n].parent) {
      if (nodes_[n].animated) return true;
    }
    return false;
  }

  // A merged joint that skins points and that a clip moves apart from the
  // joint whose name its element takes keeps its motion: a null of its
  // own under that element deforms its points.
  void KeepAnimatedLinks() {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (!n.joint || n.owner == static_cast<int>(i) || !weighted_.count(n.raw->name)) continue;
      const int named = nodes_[n.owner].elementName;
      if (named == static_cast<int>(i)) continue;
      if (!MovedBelowOwner(static_cast<int>(i)) && !MovedBelowOwner(named)) continue;
      n.keepsOwn = true;
      Note(report_, ImportRule::kAnimatedLink,
           Quote(n.raw->name) + " is at the place of " + Quote(NameOf(named)) +
               " but a clip moves it apart: a null of its own under it keeps its points' motion");
    }
  }

  // Merged joints that a clip moves apart, each a null under its owner's
  // element; then every object made for a node follows that node in a
  // clip, a joint's element the merged joint whose name it takes.
  void MakeOwnNullsAndDrivers() {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& n = nodes_[i];
      if (!n.keepsOwn) continue;
      ObjectRecord& null = Add(ObjectKind::kNull, n.object, nodes_[n.owner].object);
      null.placement = Placement{true, false, n.sceneGlobal};
      null.bindToPose = Motion(static_cast<int>(i));
      ++report_.nulls;
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      if (IsSceneRoot(i) || n.object.empty()) continue;
      if (n.joint && n.owner != static_cast<int>(i) && !n.keepsOwn) continue;
      const bool element = n.joint && !n.keepsOwn;
      drivers_.emplace(n.object, element ? n.elementName : static_cast<int>(i));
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

  // The host's name for an object asking for wanted; the scene root's name
  // is kept for the scene root.
  std::string HostName(const std::string& wanted, const char* defaultName) {
    std::string requested = wanted;
    if (host::LegalName(wanted) == kSceneRootName) requested = host::LegalName(wanted) + "_";
    return names_.Take(requested, defaultName);
  }

  std::string TakeName(const std::string& wanted, const char* defaultName) {
    std::string name = HostName(wanted, defaultName);
    if (!wanted.empty() && name != wanted) {
      // A written file holds text: a name that is no UTF-8 keeps the host's.
      if (utf8::is_valid(wanted.begin(), wanted.end()))
        record_.file.fileNames.emplace(name, wanted);
      Note(report_, ImportRule::kRename, Quote(wanted) + " -> " + Quote(name));
    }
    return name;
  }

  // A chain still to make: from the joint at through child and its
  // continuing children; continuing is where the chain through at went on
  // (-1 for a chain that starts at a joint whose parent is no joint).
  struct PendingChain {
    int at, child, continuing;
  };

  // Makes the chain from start through first and its continuing children,
  // under parent, then the chains that branch off it, depth first in the
  // file's order. The walk keeps its own stack: a tree of branches is as
  // deep as the file makes it.
  void MakeChains(int start, const std::string& parent) {
    std::vector<PendingChain> stack{{start, start, -1}};
    while (!stack.empty()) {
      const PendingChain c = stack.back();
      stack.pop_back();
      const bool branch = c.continuing >= 0;
      if (branch) {
        Note(report_, ImportRule::kTreeToChains,
             Quote(NameOf(c.at)) + ": " + Quote(NameOf(c.child)) +
                 " starts a chain under it (the chain continues with " +
                 Quote(NameOf(c.continuing)) + ", which has the most joints below)");
      }
      const size_t below = stack.size();
      MakeChain(c.at, c.child, branch ? nodes_[c.at].object : parent, branch, stack);
      // The first branch of the chain is made first.
      std::reverse(stack.begin() + static_cast<long>(below), stack.end());
    }
  }

  // Makes one chain from start through first and its continuing children,
  // under parent, and adds the chains that branch off it to branches, in
  // chain order.
  void MakeChain(int start, int first, const std::string& parent, bool branch,
                 std::vector<PendingChain>& branches) {
    const bool own = !branch && nodes_[start].startsChain;
    ObjectRecord& chain =
        Add(ObjectKind::kChain, own ? nodes_[start].rootObject : HostName("", "root"), parent);
    if (!own) record_.file.added.insert(chain.name);
    const size_t index = record_.objects.size() - 1;
    chain.bindToPose = RootMotion(start);
    // The root, and a branch's first bone, go with the joint they start at.
    drivers_[chain.name] = own ? start : nodes_[start].elementName;
    chain.chain.is3D = true;
    chain.chain.joints.push_back(At(start));
    if (branch) {
      // The first bone runs from the branching joint to the child; it is
      // no joint of the file and moves as the branching joint does.
      ElementRecord link;
      link.name = HostName("", "bone");
      record_.file.added.insert(link.name);
      link.bindToPose = Motion(start);
      chain.chain.bones.push_back(link);
      drivers_[link.name] = nodes_[start].elementName;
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
        // Under the last bone, as the file's joint turns with its parent.
        effector.parent = record_.objects[index].chain.bones.back().name;
        record_.objects[index].chain.effector = effector;
        if (n.weighted) {
          Note(report_, ImportRule::kLeafWeights,
               Quote(NameOf(joint)) + " -> effector " + Quote(effector.name));
        }
        break;
      }
      ElementRecord bone;
      bone.name = n.object;
      bone.bindToPose = Motion(joint);
      record_.objects[index].chain.bones.push_back(bone);
      for (int c : n.jointChildren) {
        if (c != next) branches.push_back(PendingChain{joint, c, next});
      }
      joint = next;
    }
    ++report_.chains;
  }

  // The file's top node stands for the scene root when it is a plain
  // grouping node (no transform, no mesh, not a joint), or one the reader
  // made that no clip moves (its transform is composed into the poses
  // below it, which the scene holds as globals), as is a node named as the
  // scene root that the glTF writer put on top.
  bool IsSceneRoot(size_t i) const {
    const Node& n = nodes_[i];
    const bool empty = !n.joint && n.raw->meshes.empty();
    const bool plain = empty && n.raw->local.matrix().isIdentity(0.0);
    if (i == 0) return plain || (empty && raw_.topMadeByReader && !n.animated);
    return plain && n.raw->name == kSceneRootName && nodes_[n.parent].parent < 0 &&
           IsSceneRoot(static_cast<size_t>(n.parent));
  }

  // The objects and chain elements made for the file's nodes, in node
  // order, for the writers of the file's skeleton.
  void RecordFileOrder() {
    std::multimap<int, size_t> heldMeshes;  // node -> the mesh objects of a null holding several
    for (auto [objectIndex, meshIndex, nodeIndex] : meshObjects_) {
      if (record_.objects[objectIndex].name != nodes_[nodeIndex].object)
        heldMeshes.emplace(nodeIndex, objectIndex);
    }
    std::vector<std::string>& order = record_.file.order;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      if (IsSceneRoot(i) || n.object.empty()) continue;
      if (n.joint && n.owner != static_cast<int>(i) && !n.keepsOwn) continue;
      if (n.startsChain) order.push_back(n.rootObject);
      order.push_back(n.object);
      auto [from, to] = heldMeshes.equal_range(static_cast<int>(i));
      for (auto it = from; it != to; ++it) order.push_back(record_.objects[it->second].name);
    }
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
      if (IsSceneRoot(i) || (n.joint && n.owner != static_cast<int>(i) && !n.keepsOwn)) continue;
      const char* kind = n.keepsOwn                  ? "null"
                         : n.joint                   ? "bone"
                         : n.raw->meshes.size() == 1 ? "polymsh"
                                                     : "null";
      // A kept chain boundary names its chain's root; the bone merged into
      // it names the first bone.
      if (n.startsChain) n.rootObject = TakeName(n.raw->name, "root");
      const std::string& wanted = n.joint && !n.keepsOwn ? NameOf(n.elementName) : n.raw->name;
      n.object = TakeName(wanted, kind);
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
      const bool root = n.parent < 0 || !nodes_[n.parent].joint || n.startsChain;
      if (!root) continue;
      if (n.jointChildren.empty()) {
        ObjectRecord& null = Add(ObjectKind::kNull, n.object, ParentObject(n.parent));
        null.placement = Placement{true, false, n.sceneGlobal};
        null.bindToPose = Motion(static_cast<int>(i));
        ++report_.nulls;
        Note(report_, ImportRule::kLoneJoint, Quote(n.raw->name) + " has no joint below: a null");
      } else {
        MakeChains(static_cast<int>(i), ParentObject(n.parent));
      }
    }
  }

  // Where the object of mesh m on node stands in the scene: a skinned mesh
  // at its bind, so that its envelope is bound there; its node's own pose
  // moves it no further, as in the file.
  PoseValue MeshPlace(int node, unsigned m) const {
    const bool skinned = !raw_.meshes[m].bones.empty() && meshNode_[m] >= 0;
    if (!skinned || nodes_[node].bound) return nodes_[node].sceneGlobal;
    return meshBind_[m];
  }

  void MakeNonJoint(int index) {
    Node& n = nodes_[index];
    const RawNode& r = *n.raw;
    const std::string parent = ParentObject(n.parent);
    if (r.meshes.size() == 1) {
      // A glTF skin is moved by its joints alone, whatever node holds it: a
      // skinned mesh below a joint stands at the scene root, at its bind.
      const unsigned m = r.meshes[0];
      const bool byJointsAlone =
          raw_.meshBind == MeshBindRule::kScene && n.bound && !raw_.meshes[m].bones.empty();
      ObjectRecord& mesh = Add(ObjectKind::kMesh, n.object, byJointsAlone ? "" : parent);
      mesh.placement = Placement{true, false, byJointsAlone ? meshBind_[m] : MeshPlace(index, m)};
      if (!byJointsAlone) mesh.bindToPose = Motion(index);
      meshObjects_.emplace_back(record_.objects.size() - 1, r.meshes[0], index);
      return;
    }
    ObjectRecord& null = Add(ObjectKind::kNull, n.object, parent);
    null.placement = Placement{true, false, n.sceneGlobal};
    null.bindToPose = Motion(index);
    ++report_.nulls;
    Note(report_, ImportRule::kNonJointAncestor, Quote(r.name) + " -> null " + Quote(null.name));
    for (unsigned m : r.meshes) {
      ObjectRecord& mesh =
          Add(ObjectKind::kMesh, TakeName(raw_.meshes[m].name, "polymsh"), n.object);
      mesh.placement = Placement{true, false, n.sceneGlobal};
      mesh.bindToPose = Motion(index);
      meshObjects_.emplace_back(record_.objects.size() - 1, m, index);
    }
  }

  // The element that deforms as bone name did, and where it stands at the
  // bind pose; a bone of no node becomes a null at its bind pose under the
  // scene root.
  std::pair<std::string, Eigen::Vector3d> DeformerOf(const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) {
      const Node& n = nodes_[it->second];
      if (n.keepsOwn) return {n.object, n.sceneGlobal.translation()};
      const Node& owner = nodes_[n.owner];
      return {owner.object, owner.sceneGlobal.translation()};
    }
    const Eigen::Vector3d at = bind_.at(name).translation();
    auto made = outside_.find(name);
    if (made != outside_.end()) return {made->second, at};
    ObjectRecord& null = Add(ObjectKind::kNull, TakeName(name, "null"), "");
    null.placement = Placement{true, false, bind_.at(name)};
    ++report_.nulls;
    Note(report_, ImportRule::kBoneOutsideTree,
         Quote(name) + " skins points but is no node: a null at its bind pose");
    outside_.emplace(name, null.name);
    return {null.name, at};
  }

  void MakeMeshes() {
    meshNames_.assign(raw_.meshes.size(), std::string());
    for (auto [objectIndex, meshIndex, nodeIndex] : meshObjects_) {
      if (meshNames_[meshIndex].empty()) {
        meshNames_[meshIndex] = record_.objects[objectIndex].name;
      }
      const RawMesh& mesh = raw_.meshes[meshIndex];
      MeshRecord record;
      for (size_t v = 0; v < mesh.points.size(); ++v) {
        if (!mesh.points[v].allFinite()) {
          Refuse("mesh " + Quote(mesh.name) + ": point " + std::to_string(v) + " is not finite");
        }
      }
      record.points = mesh.points;
      size_t skipped = 0;
      for (const std::vector<long>& face : mesh.faces) {
        if (face.size() < 3) {
          ++skipped;
          continue;
        }
        record.polygons.push_back(face);
      }
      const std::string name = record_.objects[objectIndex].name;
      if (skipped) {
        Note(report_, ImportRule::kSkippedFaces,
             Quote(name) + ": " + std::to_string(skipped) + " faces of fewer than three points");
      }
      if (!mesh.bones.empty()) {
        record.envelopes.push_back(Envelope(mesh, meshIndex, name, nodeIndex));
      }
      record.attributes = KeptAttributes(mesh);
      ++report_.meshes;
      report_.points += record.points.size();
      record_.objects[objectIndex].mesh = std::move(record);
    }
    if (report_.meshes == 0) Refuse("no mesh with polygons");
  }

  EnvelopeRecord Envelope(const RawMesh& mesh, unsigned meshIndex, const std::string& name,
                          int nodeIndex) {
    EnvelopeRecord envelope;
    // The bind poses are the mesh's bind times the inverse offsets: that is
    // where the mesh was bound, also when it moves with a joint from the
    // bind pose to the file's pose.
    // A mesh that stands elsewhere than its bind (a skinned glTF mesh below
    // a joint, whose node pose glTF ignores) is bound there all the same.
    const bool byJointsAlone = raw_.meshBind == MeshBindRule::kScene;
    const PoseValue place = byJointsAlone ? meshBind_[meshIndex] : MeshPlace(nodeIndex, meshIndex);
    const double away = (place.matrix() - meshBind_[meshIndex].matrix()).cwiseAbs().maxCoeff();
    if ((!byJointsAlone && Motion(nodeIndex)) ||
        away > 1e-12 * (1.0 + place.translation().norm())) {
      envelope.meshBind = meshBind_[meshIndex];
    }
    std::map<std::string, size_t> column;
    std::vector<size_t> columnOfBone;
    std::vector<Eigen::Vector3d> deformerAt;  // at the bind pose, in deformer order
    for (const RawBone& bone : mesh.bones) {
      const auto [deformer, at] = DeformerOf(bone.name);
      auto [it, added] = column.emplace(deformer, envelope.deformers.size());
      if (added) {
        envelope.deformers.push_back(deformer);
        deformerAt.push_back(at);
      }
      columnOfBone.push_back(it->second);
    }
    const size_t count = envelope.deformers.size(), points = mesh.points.size();
    // Weighed before the dense weights are spent, with the meshes before it.
    CheckEnvelopeBudget(points, count, heldWeights_, raw_.source + ": mesh " + Quote(name));
    heldWeights_ += points * count;
    std::vector<double> sum(points * count, 0.0);
    for (size_t b = 0; b < mesh.bones.size(); ++b) {
      const RawBone& bone = mesh.bones[b];
      for (const RawWeight& w : bone.weights) {
        if (w.point >= points) {
          Refuse("mesh " + Quote(name) + ", point " + std::to_string(w.point) + ", joint " +
                 Quote(bone.name) + ": a weight for a point the mesh lacks (it has " +
                 std::to_string(points) + ")");
        }
        if (!std::isfinite(w.weight) || w.weight < 0.0) {
          char weight[32];
          std::snprintf(weight, sizeof weight, "%g", w.weight);
          Refuse("mesh " + Quote(name) + ", point " + std::to_string(w.point) + ", joint " +
                 Quote(bone.name) + ": the weight " + weight +
                 " is negative or not finite; weights are numbers from 0");
        }
        sum[w.point * count + columnOfBone[b]] += w.weight;
      }
    }
    size_t unweighted = 0, off = 0;
    for (size_t p = 0; p < points; ++p) {
      double total = 0.0;
      for (size_t d = 0; d < count; ++d) total += sum[p * count + d];
      if (total == 0.0) {
        // The nearest deformer takes the point, as the host's envelopes do.
        const Eigen::Vector3d at = meshBind_[meshIndex] * mesh.points[p];
        size_t nearest = 0;
        double best = INFINITY;
        for (size_t d = 0; d < count; ++d) {
          double distance = (deformerAt[d] - at).norm();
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

  void ReadUnits() {
    report_.format = raw_.format;
    std::string stated;
    const char* keys[] = {
        "UnitScaleFactor", "OriginalUnitScaleFactor", "UpAxis",    "UpAxisSign",
        "FrontAxis",       "FrontAxisSign",           "CoordAxis", "CoordAxisSign"};
    for (const char* key : keys) {
      const RawStatedValue* entry = nullptr;
      for (const RawStatedValue& v : raw_.stated) {
        if (v.key == key) entry = &v;
      }
      if (!entry) continue;
      const std::string value = entry->whole ? std::to_string(static_cast<long long>(entry->value))
                                             : std::to_string(entry->value);
      stated += (stated.empty() ? "" : ", ") + std::string(key) + " " + value;
    }
    record_.file.unitInMetres = raw_.unitInMetres;
    if (ReportColladaUnits()) return;
    if (raw_.unitInMetres) {
      char unit[160];
      std::snprintf(unit, sizeof unit,
                    "; the scene keeps the file's numbers, a unit of %g m, and glTF is written "
                    "in metres (x %g); nothing turned",
                    *raw_.unitInMetres, *raw_.unitInMetres);
      Note(report_, ImportRule::kUnitsAndAxes, stated + unit);
      return;
    }
    Note(report_, ImportRule::kUnitsAndAxes,
         stated.empty() ? "the file states no unit or axis; kept as they are"
                        : stated + "; kept as they are, nothing rescaled or turned");
  }

  // A Collada file's unit and up axis, which assimp's reader puts on the
  // file's top node (a scale to metres, a turn to Y up); false when the
  // file states neither.
  bool ReportColladaUnits() {
    const RawStatedValue* unit = nullptr;
    const RawStatedValue* up = nullptr;
    for (const RawStatedValue& v : raw_.stated) {
      if (v.key == "ColladaUnitMeter") unit = &v;
      if (v.key == "ColladaUpAxis") up = &v;
    }
    if (!unit && !up) return false;
    char text[320];
    const char axes[] = {'X', 'Y', 'Z'};
    const int axis = up && up->value >= 0 && up->value <= 2 ? static_cast<int>(up->value) : 1;
    std::snprintf(text, sizeof text, "Collada unit %g m, up axis %c", unit ? unit->value : 1.0,
                  axes[axis]);
    std::string line = text;
    std::string done;
    const double metres = unit ? unit->value : 1.0;
    if (metres != 1.0) {
      std::snprintf(text, sizeof text, "scaled by %g to metres", metres);
      done = text;
    }
    if (axis != 1) done += std::string(done.empty() ? "" : ", ") + "turned to Y up";
    if (done.empty() || raw_.nodes.empty()) {
      line += "; in metres and Y up already: nothing rescaled or turned";
    } else {
      line += "; assimp puts them on the file's top node " + Quote(raw_.nodes[0].name) + " (" +
              done + "), which the scene keeps, so glTF is written in metres, Y up";
    }
    Note(report_, ImportRule::kUnitsAndAxes, line);
    return true;
  }

  std::vector<ClipRecord> clips_;       // the file's, on its node names
  std::map<std::string, int> drivers_;  // object -> the node it follows in a clip
  const RawRig& raw_;
  size_t heldWeights_ = 0;  // the dense weights of the envelopes made so far
  std::vector<Node> nodes_;
  std::vector<int> meshNode_;        // per mesh, the first node holding it, or -1
  std::vector<PoseValue> meshBind_;  // per skinned mesh, where it was bound
  // Per mesh, a Collada skin's bind shape in the file's world (P x S), and
  // what assimp's offsets leave out of it (S^-1 x P x S, Offset); identity
  // for the other formats.
  std::vector<PoseValue> shapeAt_, shapePlace_;
  std::multimap<std::string, int> byName_;
  std::map<std::string, PoseValue> bind_;
  std::vector<std::string> boneOrder_;
  std::set<std::string> weighted_;
  std::map<std::string, std::string> outside_;
  std::vector<std::tuple<size_t, unsigned, int>> meshObjects_;  // (object, mesh, node)
  std::vector<std::string> meshNames_;                          // per mesh, its first object
  host::NameTable names_;
  double size_ = 1.0;
  bool posed_ = false;  // the node poses stand away from the bind pose
  SceneRecord record_;
  ImportReport report_;
};

}  // namespace

RigImport ApplyRigRules(const RawRig& raw) { return RigRules(raw).Run(); }

}  // namespace orvane::runner
