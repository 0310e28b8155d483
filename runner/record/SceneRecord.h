// The plain record of a scene: every object, chain, mesh, envelope, pose
// and the selection, as plain values with no tie to a file format or to the
// host. A format is a reader that fills a record or a writer that takes one;
// BuildHostScene (runner/record/HostSceneBuild.h) makes the host's scene from a record, and
// RecordHostScene (runner/record/HostSceneRecord.h) makes a record of it.
#pragma once

#include <Eigen/Geometry>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runner/record/Clip.h"
#include "runner/record/MeshAttributes.h"
#include "runner/record/SceneContentRecord.h"

namespace orvane::runner {

// An affine pose, the same type as the host's host::Pose.
using PoseValue = Eigen::Transform<double, 3, Eigen::Affine>;

// Where an object or a chain element stands. Without a pose it sits at its
// parent's pose (for a chain built through its joints: where the host puts
// it).
// The largest magnitude of a number in a scene file. Far beyond any scene
// (a kilometre in micrometres is 1e9), and small enough that sums and
// products of a few such numbers, as poses and deformed points are made,
// stay finite.
inline constexpr double kMaxSceneValue = 1e12;

struct Placement {
  bool given = false;
  bool local = false;  // pose is relative to the parent, else in the scene
  PoseValue pose = PoseValue::Identity();
};

// A bone or the effector of a chain.
struct ElementRecord {
  std::string name;  // empty: the host's default name
  Placement placement;
  std::optional<double> length;  // bones: the exact length, in the bone's own units
  std::string parent;            // the effector: the full name of its chain's root or a bone;
                                 // empty: under the root, where the host creates it
  std::optional<PoseValue> bindToPose;  // see ObjectRecord::bindToPose
};

// A kinematic chain; the object holding it is the chain's root.
struct ChainRecord {
  bool is3D = false;
  Eigen::Vector3d normal = Eigen::Vector3d::UnitZ();  // the bones' roll
  bool ikMuted = false;
  // Global positions: the root, then the end of each bone (at least two).
  std::vector<Eigen::Vector3d> joints;
  // One per bone, joints.size() - 1 of them. Either every bone has a length
  // (then every element has a placement, and the joints must agree with
  // them) or none has, and the host builds the chain through the joints.
  std::vector<ElementRecord> bones;
  ElementRecord effector;
};

// One envelope (skin) of a mesh.
struct EnvelopeRecord {
  std::vector<std::string> deformers;  // full names, each once, in the envelope's order
  // points x deformers, element-major: the weight of point p to deformer d
  // is weights[p * deformers.size() + d]; percentages, 100 per point.
  std::vector<double> weights;
  // Each deformer's bind pose (global), in deformer order; empty: the
  // deformers' poses when the envelope is applied.
  std::vector<PoseValue> bind;
  // The mesh's global pose when it was enveloped; none: its pose then.
  std::optional<PoseValue> meshBind;
};

// A polygon mesh.
struct MeshRecord {
  std::vector<Eigen::Vector3d> points;      // in the mesh's own space
  std::vector<std::vector<long>> polygons;  // point indices, at least three each
  std::vector<EnvelopeRecord> envelopes;    // applied in this order
  MeshAttributesRecord attributes;          // normals, UV sets... (no host holds them)
};

enum class ObjectKind { kModel, kNull, kMesh, kChain };

// One object of the scene: a model, a null, a mesh, or a whole chain (root,
// bones and effector).
struct ObjectRecord {
  ObjectKind kind = ObjectKind::kNull;
  std::string name;     // the object's own name (a chain's: its root's); unique in its model
  std::string parent;   // the parent's full name (any object or chain element); empty: the
                        // scene root
  Placement placement;  // a chain's: its root's
  ChainRecord chain;    // kChain only
  MeshRecord mesh;      // kMesh only
  // A rig file saved posed: the record stands at the bind pose, and this is
  // the global motion from there to the file's pose. Once every envelope is
  // applied, the object (a chain's root; its bones and effector have their
  // own) is put at bindToPose x its global pose then, parents first. None:
  // it stays. Scene files have no such key: the scene built from the
  // record stands posed, with its envelopes' bind poses recorded, and is
  // saved so (RecordHostScene); the writers refuse a record that has one.
  std::optional<PoseValue> bindToPose;
  // Beside a global placement, the same pose relative to the parent when
  // the host gave it (RecordHostScene): the scene format, whose reader
  // bounds its values (kMaxSceneValue), writes it where the global lies
  // past them (a scale under a scale).
  std::optional<PoseValue> toParent;
};

// One selected object, as a node or a branch, or some points of a mesh.
struct SelectionItemRecord {
  std::string name;  // full name
  bool branch = false;
  std::optional<std::vector<long>> vertices;  // a mesh's point indices; then branch is false
};

struct SelectionRecord {
  std::string filter = "object";           // "object" or "Vertex"
  std::vector<SelectionItemRecord> items;  // in selection order
};

// What a scene keeps of the rig file it was read from, so that a writer
// gives the file back as the file has it. Keys are full names, which the
// split keeps: its new elements take the old ones' names.
struct SourceFileRecord {
  // The name an object or chain element has in the file, where the host's
  // name differs from it.
  std::map<std::string, std::string> fileNames;
  // Chain roots and branch bones that the import made for the host and
  // the file has no node for; a writer of the file's skeleton folds each
  // into the node above it.
  std::set<std::string> added;
  // The full names of the objects and chain elements made for the file's
  // nodes, in the file's node order (parents before children, siblings as
  // the file orders them); a writer of the file's skeleton writes its
  // nodes in this order. Empty: the record's own order.
  std::vector<std::string> order;
  // Metres per unit of the record's numbers, as the file states its unit
  // (0.01 for centimetres); none: not stated. A writer of a format with a
  // fixed unit (glTF: metres) scales by it.
  std::optional<double> unitInMetres;
};

// A whole scene. Objects may come in any order: a parent may follow its
// children.
struct SceneRecord {
  std::vector<ObjectRecord> objects;
  SelectionRecord selection;
  SceneContentRecord content;  // materials, images, cameras, lights (no host holds them)
  SourceFileRecord file;
  std::vector<ClipRecord> clips;  // in the file's order; channels target full names
};

// True when every entry of pose is finite: the one finite check of a pose
// that the record's readers, builders and writers make.
bool Finite(const PoseValue& pose);

// True when an object or chain element of record has a bindToPose.
bool PosedAfterBinding(const SceneRecord& record);
// The writers' message for such a record.
extern const char* const kUnbuiltPose;

}  // namespace orvane::runner
