// A rig file as its reader finds it, before any import rule: the node tree
// with each node's name and local pose, the meshes with their points, faces
// and bones, and the values the file states about itself. A reader fills
// one (runner/formats/assimp/ for assimp's formats) and knows no rule;
// ApplyRigRules (RigRules.h) makes the scene record from it and knows no
// format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// One node of the file's tree.
struct RawNode {
  std::string name;
  int parent = -1;  // index in RawRig::nodes, always below this node's own; -1: the top node
  PoseValue local = PoseValue::Identity();  // relative to the parent, as the file has it
  std::vector<unsigned> meshes;             // indices in RawRig::meshes
  // The file holds the node as a bone of a skeleton, whether or not it
  // skins points (an FBX LimbNode, such as an exporter's `_end` leaf bone).
  bool limb = false;
};

// One influence of a bone: a point of its mesh and its weight.
struct RawWeight {
  unsigned point = 0;   // may be past the mesh's points in a damaged file
  double weight = 0.0;  // as the file has it: may be negative or not finite
};

// A bone of a mesh: the joint (by name) that deforms its points.
struct RawBone {
  std::string name;
  // From the mesh's space to the joint's at the bind pose, as the reader
  // gives it (assimp's offset matrix).
  PoseValue offset = PoseValue::Identity();
  std::vector<RawWeight> weights;
};

struct RawMesh {
  std::string name;
  std::vector<Eigen::Vector3d> points;   // in the mesh's own space
  std::vector<std::vector<long>> faces;  // point indices, as the file has them (lines too)
  std::vector<RawBone> bones;            // empty: not skinned
  // Collada's bind-shape matrix of the skin, as the file states it, which
  // assimp has folded into every bone's offset (offset = inverse bind
  // matrix x bind shape); none where the format has none or the reader
  // could not find the skin's.
  std::optional<PoseValue> bindShape;
  // Normals, UV sets... per point; faceMaterials per face of faces, an
  // index into RawRig::content.materials.
  MeshAttributesRecord attributes;
};

// A number the file states about itself (a unit scale, an axis), by the
// reader's key for it.
struct RawStatedValue {
  std::string key;
  double value = 0.0;
  bool whole = false;  // stated as an integer
};

// Where a format binds a skinned mesh. The offset matrices fix the bind
// skeleton relative to the mesh's bind; this rule places the mesh's bind,
// and so the skeleton, in the scene. Every format deforms a point as
// sum of weight x joint global x offset x point, whatever the rule.
enum class MeshBindRule {
  kMeshNode,  // the mesh node's global pose in the file (FBX, X, MD5, ...)
  kScene,     // the scene's origin: the joints are bound by their offsets alone (glTF)
  kAtJoints,  // Collada: the bind shape stands in the space of the parent of the node that holds
              // the mesh, at its bind-shape matrix there (which assimp folds into the offsets);
              // the inverse bind matrices bind the joints in the file's world
};

// An animation clip as the file gives it: per node (by name) and property
// the keys, relative to the node's parent in the file, key times in
// seconds, values as read (not checked).
struct RawClip {
  std::string name;             // "" when the file gives none
  double statedDuration = 0.0;  // seconds, as the file states it
  std::vector<ChannelRecord> channels;
  // The motion the file states before the first key or after the last
  // ("before the first key: repeat"), once per channel that states one.
  std::vector<std::string> unkeptStates;
  bool tooManyKeys = false;  // the file holds more than kMaxClipKeys: not read
};

struct RawRig {
  std::string source;  // the file, as messages name it
  std::string format;  // as the reader names it; empty when it does not say
  MeshBindRule meshBind = MeshBindRule::kMeshNode;
  // Metres per unit of the file's numbers, as the file states its unit
  // (FBX's unit scale: 0.01 for centimetres); none when the reader has
  // already put the numbers in metres or the file states no unit.
  std::optional<double> unitInMetres;
  // The top node stands for no node of the file: the reader made it to
  // hold the file's top nodes (assimp's root of a glTF scene with several
  // top nodes, FBX's root, Collada's visual scene).
  bool topMadeByReader = false;
  // Parents before their children, the top node first; a tree.
  std::vector<RawNode> nodes;
  std::vector<RawMesh> meshes;
  std::vector<RawStatedValue> stated;  // in the reader's order
  // Materials, images, cameras and lights; a camera's or light's object is
  // the name of its node here, and the rules make it the object's.
  SceneContentRecord content;
  std::vector<std::string> missingTextures;  // textures that could not be read, as warnings
  std::vector<std::string> notCarried;       // what the reader could not carry, with counts
  std::vector<RawClip> clips;                // in the file's order
};

}  // namespace orvane::runner
