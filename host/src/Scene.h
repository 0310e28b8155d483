// The stand-in's in-memory scene: the object registry, names, hierarchy,
// kinematics, chains, envelopes, selection, log, journal and faults.
//
// Internal to the host library: the SDK face (namespace XSI) and the control
// face (namespace host) are both built on it. Objects live in a vector
// indexed by id; ids are never reused, so a look-up by id is constant time
// and a deleted object leaves an empty slot that every CRef to it sees as
// invalid.
#pragma once

#include <Eigen/Geometry>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "Naming.h"
#include "Text.h"
#include "control/Host.h"
#include "xsi/Xsi.h"

namespace host::detail {

using Affine = Eigen::Transform<double, 3, Eigen::Affine>;

// One slot per fault the control face can arm.
inline constexpr size_t kOperationCount = static_cast<size_t>(Operation::RemoveFlexEnv) + 1;

struct Parameter {
  std::wstring name;
  XSI::CValue value;
};

struct ChainData {  // on a chain root
  std::vector<Id> bones;
  Id effector = 0;
  bool is3D = false;
  int alignType = 0;
};

struct BoneData {
  long index = 0;       // position in the chain, from 1
  double length = 0.0;  // along the bone's X axis, in its own units
  int boneType = 1;     // as given to AddBone (1 for the chain's first bone of a 2D chain)
  Id joint = 0;
  Id kinematicChain = 0;  // the "Kinematic Chain" property
};

struct MeshData {
  std::vector<Eigen::Vector3d> points;  // in the mesh's own space
  std::vector<std::vector<long>> polygons;
  std::vector<Id> envelopes;  // in the order of application
};

// What an envelope's default weights come from, as at its application: they
// are computed on the first read that no write came before.
struct DefaultWeightsSource {
  std::vector<Eigen::Vector3d> deformerPositions;  // global, at application
  Affine meshBind = Affine::Identity();
};

struct EnvelopeData {
  Id mesh = 0;
  std::vector<Id> deformers;
  // Element-major percentages; read through Scene::Weights, written through
  // Scene::PutWeights, since they may not be computed yet.
  std::vector<double> weights;
  std::vector<Affine> bindPoses;
  Affine meshBind = Affine::Identity();
  // Where the last bind pose look-up found its deformer: the search starts
  // just after it, so reading every deformer's bind pose in order is linear.
  size_t bindHint = 0;
  std::unique_ptr<DefaultWeightsSource> pendingDefaults;  // null once computed or written
};

struct SubcomponentData {
  Id mesh = 0;
  XSI::siClassID componentClass = XSI::siVertexID;
  std::vector<long> indices;
};

struct Object {
  Id id = 0;
  Kind kind = Kind::Null;
  std::wstring name;

  // Hierarchy of 3D objects: children as an intrusive list, in order.
  Id parent = 0, firstChild = 0, lastChild = 0, prevSibling = 0, nextSibling = 0;
  Id model = 0;  // the model whose namespace holds the name (3D objects)
  Id owner = 0;  // properties, joints, envelopes, subcomponents, commands

  // Kinematics: local is primary; global is a cache, valid when !dirty.
  // Invariant: a dirty object has only dirty descendants.
  Affine local = Affine::Identity();
  Affine global = Affine::Identity();
  bool dirty = true;
  bool holdPending = false;  // effector of a muted chain whose pose changed
  bool selected = false;     // an item of the selection: its look-ups are skipped otherwise

  Id chainRoot = 0;  // chain elements: the root of their chain
  std::vector<Parameter> params;
  std::vector<Id> properties;
  std::vector<Id> deformedEnvelopes;  // envelopes this object deforms

  std::unique_ptr<ChainData> chain;
  std::unique_ptr<BoneData> bone;
  std::unique_ptr<MeshData> mesh;
  std::unique_ptr<EnvelopeData> envelope;
  std::unique_ptr<ModelNames> names;  // models and the scene root
  std::unique_ptr<SubcomponentData> sub;
};

struct SelectionItem {
  Id id = 0;
  bool branch = false;
};

struct LogEntry {
  std::wstring message;
  int severity = 0;
};

class Scene {
 public:
  // Ids start at base, so that a reference into an earlier scene of the
  // process never names an object of this one.
  explicit Scene(Id base);

  // --- registry
  Object* Get(Id id) const {
    return id >= base_ && id - base_ < objects_.size() ? objects_[Slot(id)].get() : nullptr;
  }
  Object& At(Id id) const { return *objects_[Slot(id)]; }
  // Creates an object. 3D objects go under parent (appended to its children)
  // with a name made unique in their model; others are owned by parent.
  Object& Create(Kind kind, Id parent, const std::wstring& name);
  Id sceneRoot = 0, application = 0, selection = 0, filter = 0;

  // --- names
  // Gives the object name (or its kind's default for ""), made unique.
  void SetName(Id id, const std::wstring& name);
  std::wstring FullName(Id id) const;
  std::string FullNameUtf8(Id id) const;
  Id FindByFullName(const std::wstring& fullName) const;

  // --- hierarchy
  std::vector<Id> Children(Id id) const;
  bool IsAncestorOrSelf(Id ancestor, Id id) const;
  // Moves child under newParent keeping its global pose, with no rule check.
  void MoveKeepingGlobal(Id child, Id newParent);
  // AddChild's rules; empty string when child may go under newParent.
  std::string RefuseReparent(Id child, Id newParent) const;
  // Deletes the object (a chain element takes its whole chain; the other
  // children move to the parent) or, with branch, its whole branch.
  void Delete(Id id, bool branch);

  // --- kinematics
  const Affine& Global(Id id);
  const Affine& Local(Id id);
  void PutGlobal(Id id, const Affine& pose);
  void PutLocal(Id id, const Affine& pose);

  // --- parameters
  // The parameter of that name, or null. A bone reaches its joint's.
  XSI::CValue* FindParameter(Id id, const std::wstring& name);
  bool PutParameter(Id id, const std::wstring& name, const XSI::CValue& value);

  // --- chains
  Id CreateChain(Id parent, const Eigen::Vector3d& start, const Eigen::Vector3d& end,
                 const Eigen::Vector3d& normal, bool is3D, int alignType, const std::wstring& name);
  Id AppendBone(Id root, const Eigen::Vector3d& end, int boneType, const std::wstring& name);
  bool IsMuted(Id root) const;
  Eigen::Vector3d BoneTip(Id bone);

  // --- envelopes
  Id ApplyEnvelope(Id mesh, const std::vector<Id>& deformers);
  void RemoveEnvelopes(Id mesh);
  void RemoveEnvelope(Id envelope);  // one envelope, its mesh's others kept
  // The envelope's weights, the default ones computed on first use.
  std::vector<double>& Weights(EnvelopeData& e);
  // The number of its weights: the mesh's points x the deformers.
  size_t WeightCount(const EnvelopeData& e) const;
  // Replaces its weights by WeightCount(e) values.
  void PutWeights(EnvelopeData& e, const double* values);
  void ResetActor();

  // --- selection
  std::vector<SelectionItem> selectionItems;
  std::wstring filterName = L"object";
  void SelectionAdd(Id id, bool branch);
  void SelectionClear();
  const SelectionItem* FindSelected(Id id) const;

  // --- log, journal, faults
  std::vector<LogEntry> log;
  std::vector<std::string> journal;
  bool journalOn = true;
  // Appends makeLine() to the journal; the text is not even built while the
  // journal is off.
  template <typename MakeLine>
  void Journal(MakeLine&& makeLine) {
    if (journalOn) journal.push_back(makeLine());
  }
  // True when this call of op is the one armed to fail; counts the call.
  bool ShouldFail(Operation op);
  // ShouldFail for a call on target that, when it fails, journals
  // "<operation> <target's full name> failed (injected)".
  bool FailsInjected(Operation op, Id target);
  std::array<long, kOperationCount> failIn{};     // 0: not armed
  std::array<long, kOperationCount> failTimes{};  // calls in a row that fail
  bool reverseEnvelopeDeformers = false;
  Id unaskedDeformer = 0;

  Id NextId() const { return base_ + objects_.size(); }

 private:
  size_t Slot(Id id) const { return static_cast<size_t>(id - base_); }
  Id OwningModel(Id parent) const;
  void RegisterName(Object& object, Id model, const std::wstring& requested);
  void ReleaseName(Object& object);
  void LinkChild(Id parent, Id child);
  void Unlink(Id child);
  void MarkDirty(Id id);
  void PoseChanged(Id id);
  void ResolveHold(Object& effector);
  void Destroy(Id id);
  void DropDeformer(Id envelope, Id deformer);
  void RenameSubtreeInto(Id id, Id model);

  Id base_;
  std::vector<std::unique_ptr<Object>> objects_;
};

// The scene of this process: the stand-in runs one application.
Scene& Current();
void ResetCurrent();

Affine ToAffine(const XSI::MATH::CTransformation& transform);
XSI::MATH::CTransformation FromAffine(const Affine& pose);

// Reads and builds the private parts of SDK values.
struct RefAccess {
  static Id IdOf(const XSI::CRef& ref) { return ref.component_ == 0 ? ref.id_ : 0; }
  static Id RawId(const XSI::CRef& ref) { return ref.id_; }
  static std::int32_t ComponentOf(const XSI::CRef& ref) { return ref.component_; }
  static std::int64_t IndexOf(const XSI::CRef& ref) { return ref.index_; }
  static XSI::CRef Make(Id id) {
    XSI::CRef ref;
    ref.id_ = id;
    return ref;
  }
  static XSI::CRef MakeComponent(Id mesh, XSI::siClassID cls, std::int64_t index) {
    XSI::CRef ref;
    ref.id_ = mesh;
    ref.component_ = static_cast<std::int32_t>(cls);
    ref.index_ = index;
    return ref;
  }
  static XSI::CDispatchRef Dispatch(const XSI::CRef& target, int facet) {
    XSI::CDispatchRef d;
    d.target_ = target;
    d.facet_ = facet;
    return d;
  }
  static const XSI::CRef& TargetOf(const XSI::CDispatchRef& d) { return d.target_; }
  static int FacetOf(const XSI::CDispatchRef& d) { return d.facet_; }
};

// The live object behind ref, or null (empty, deleted, or a component).
Object* Resolve(const XSI::CRef& ref);

}  // namespace host::detail
