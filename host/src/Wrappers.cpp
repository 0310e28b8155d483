// The scene wrappers of the SDK face: objects, parameters, kinematics,
// hierarchy, chains and envelopes. Every call that changes the scene writes
// a line to the journal; a call on an invalid wrapper changes nothing.
#include <sstream>

#include "Counters.h"
#include "Scene.h"

namespace XSI {

using host::Operation;
using host::detail::Affine;
using host::detail::Current;
using host::detail::Id;
using host::detail::Kind;
using host::detail::Object;
using host::detail::RefAccess;

namespace {

Eigen::Vector3d ToEigen(const MATH::CVector3& v) { return {v.GetX(), v.GetY(), v.GetZ()}; }
std::string Name(Id id) { return Current().FullNameUtf8(id); }

// " at <time>" for a journal line: the time argument with every digit a
// double holds, so the current-time value reads 1.7976931348623157e+308.
std::string At(double time) {
  std::ostringstream text;
  text.precision(17);
  text << " at " << time;
  return text.str();
}

}  // namespace

// ---------------------------------------------------------------- CBase

bool CBase::IsValid() const {
  // A wrapper is valid when its reference is valid and the class of the referenced object fits the
  // wrapper's own class. A wrapper whose class is siUnknownClassID accepts an object of any class.
  if (!ref_.IsValid()) return false;
  siClassID wrapper = WrapperClass();
  if (wrapper == siUnknownClassID) return true;
  siClassID cls = ref_.GetClassID();
  if (wrapper == siJointID && cls == siChainBoneID) return true;  // a bone reaches its joint
  return host::detail::ClassIsA(cls, wrapper);
}

// Asks about the referenced object, not the wrapper: a joint wrapper that holds a bone answers
// with the bone's class.
bool CBase::IsA(siClassID classId) const {
  return ref_.IsValid() && host::detail::ClassIsA(ref_.GetClassID(), classId);
}

// The common gate of the wrapper methods: null for an invalid wrapper, otherwise the scene object.
// Because the class has been checked too, methods below read kind-specific data such as o->chain,
// o->bone or o->envelope without a null test of their own. A method that skips this gate needs
// that test.
static Object* Live(const CBase& wrapper) {
  return wrapper.IsValid() ? host::detail::Resolve(wrapper.GetRef()) : nullptr;
}

// ---------------------------------------------------------------- SIObject

CString SIObject::GetName() const {
  Object* o = Live(*this);
  if (!o) return CString();
  Current().Journal([&] { return std::string("GetName " + Name(o->id)); });
  return CString(o->name);
}

CStatus SIObject::PutName(const CString& name) {
  Object* o = Live(*this);
  if (!o || o->kind == Kind::SceneRoot) return CStatus::InvalidArgument;  // "Scene_Root" is fixed
  auto& scene = Current();
  // The old full name has to be read before SetName, since afterwards the scene only knows the new
  // one. It is built only while the journal is on, to spare the cost otherwise.
  std::string before = scene.journalOn ? Name(o->id) : std::string();
  scene.SetName(o->id, name.Wide());
  // The new name is read back from the scene, so the line shows what the object is called now, not
  // what was asked for.
  scene.Journal([&] { return std::string("PutName " + before + " -> " + Name(o->id)); });
  return CStatus::OK;
}

CString SIObject::GetFullName() const {
  Object* o = Live(*this);
  return o ? CString(Current().FullName(o->id)) : CString();
}

CString SIObject::GetType() const {
  Object* o = Live(*this);
  return o ? CString(host::detail::TypeName(o->kind)) : CString();
}

CRef SIObject::GetParent() const {
  Object* o = Live(*this);
  if (!o) return CRef();
  // 3D objects hang in the hierarchy through parent, other kinds belong to an owner. When neither
  // leads to an object the result is an empty reference, which is what ends a loop that climbs
  // with GetParent.
  Id parent = host::detail::Is3D(o->kind) ? o->parent : o->owner;
  return Current().Get(parent) ? RefAccess::Make(parent) : CRef();
}

// ---------------------------------------------------------------- ProjectItem

CValue ProjectItem::GetParameterValue(const CString& name, double time) const {
  Object* o = Live(*this);
  if (!o) return CValue();
  // The time goes into the journal line only; the lookup below does not use it. The line is
  // written before the lookup, so a read of an unknown parameter is journaled as well and then
  // returns an empty value.
  Current().Journal([&] {
    return std::string("GetParameterValue " + Name(o->id) + "." + name.GetAsciiString() + At(time));
  });
  const CValue* value = Current().FindParameter(o->id, name.Wide());
  return value ? *value : CValue();
}

CStatus ProjectItem::PutParameterValue(const CString& name, const CValue& value, double time) {
  Object* o = Live(*this);
  if (!o) return CStatus::InvalidArgument;
  auto& scene = Current();
  // A refused value leaves no journal line. After a success the parameter is known to exist, which
  // is why the line below can dereference FindParameter; it prints the stored value, not the
  // argument.
  if (!scene.PutParameter(o->id, name.Wide(), value)) return CStatus::InvalidArgument;
  scene.Journal([&] {
    return std::string(
        "PutParameterValue " + Name(o->id) + "." + name.GetAsciiString() + " = " +
        CValue(*scene.FindParameter(o->id, name.Wide())).GetAsText().GetAsciiString() + At(time));
  });
  return CStatus::OK;
}

bool ProjectItem::GetSelected(LONG branchFlag) const {
  Object* o = Live(*this);
  if (!o) return false;
  const host::detail::SelectionItem* item = Current().FindSelected(o->id);
  if (!item) return false;
  // With siBranch only an item selected as a branch counts; with another flag being selected is
  // enough, branch or not.
  return branchFlag == siBranch ? item->branch : true;
}

// ---------------------------------------------------------------- SceneItem

CRefArray SceneItem::GetProperties() const {
  CRefArray out;
  if (Object* o = Live(*this)) {
    for (Id p : o->properties) out.Add(RefAccess::Make(p));
  }
  return out;
}

CRefArray SceneItem::GetEnvelopes() const {
  CRefArray out;
  Object* o = Live(*this);
  // An object without a mesh gives an empty array, not an error.
  if (o && o->mesh) {
    for (Id e : o->mesh->envelopes) out.Add(RefAccess::Make(e));
  }
  return out;
}

CStatus SceneItem::ApplyEnvelope(const CRefArray& deformers, siBranchFlag, siBranchFlag,
                                 Envelope& envelope) {
  host::detail::HostCallTimer timer;
  Object* o = Live(*this);
  if (!o || !o->mesh) return CStatus::InvalidArgument;
  auto& scene = Current();
  // Asked before any work, so an injected failure leaves the scene, the journal and the caller's
  // envelope as they were.
  if (scene.FailsInjected(Operation::ApplyEnvelope, o->id)) return CStatus::Fail;
  std::vector<Id> asked;
  // The ids are collected unchecked; the scene decides which can serve as deformers and returns a
  // null id when it can bind none.
  for (long i = 0; i < deformers.GetCount(); ++i) asked.push_back(RefAccess::IdOf(deformers[i]));
  Id env = scene.ApplyEnvelope(o->id, asked);
  if (!env) {
    scene.Journal(
        [&] { return std::string("ApplyEnvelope " + Name(o->id) + " failed: no valid deformer"); });
    return CStatus::Fail;
  }
  scene.Journal([&] {
    std::string line = "ApplyEnvelope " + Name(o->id) + " [";
    // Lists the deformers the new envelope really holds, which may differ from those asked for.
    const auto& list = scene.At(env).envelope->deformers;
    for (size_t i = 0; i < list.size(); ++i) line += (i ? ", " : "") + Name(list[i]);
    return line + "]";
  });
  // The output argument is set on success only, so after a failure the caller still has its
  // previous wrapper.
  envelope = Envelope(RefAccess::Make(env));
  return CStatus::OK;
}

// ---------------------------------------------------------------- kinematics

MATH::CTransformation KinematicState::GetTransform(double time) const {
  Object* o = Live(*this);
  // An invalid wrapper reads as the identity, which a caller cannot tell from a real identity
  // pose; test IsValid where the difference matters.
  if (!o) return MATH::CTransformation();
  auto& scene = Current();
  scene.Journal([&] {
    return std::string("GetTransform " + Name(o->id) + (global_ ? " global" : " local") + At(time));
  });
  return host::detail::FromAffine(global_ ? scene.Global(o->id) : scene.Local(o->id));
}

CStatus KinematicState::PutTransform(const MATH::CTransformation& transform, double time) {
  Object* o = Live(*this);
  // The scene root cannot be moved, just as it cannot be renamed.
  if (!o || o->kind == Kind::SceneRoot) return CStatus::InvalidArgument;
  auto& scene = Current();
  Affine pose = host::detail::ToAffine(transform);
  // One wrapper class serves both spaces: global_ decides whether the pose is read and written
  // relative to the scene or to the parent.
  if (global_) {
    scene.PutGlobal(o->id, pose);
  } else {
    scene.PutLocal(o->id, pose);
  }
  scene.Journal([&] {
    return std::string("PutTransform " + Name(o->id) + (global_ ? " global" : " local") + At(time));
  });
  return CStatus::OK;
}

// ---------------------------------------------------------------- X3DObject

CRefArray X3DObject::GetChildren() const {
  CRefArray out;
  if (Object* o = Live(*this)) {
    for (Id c : Current().Children(o->id)) out.Add(RefAccess::Make(c));
  }
  return out;
}

CRefArray X3DObject::FindChildren(const CString& name, const CString& type,
                                  const CStringArray& families, bool recursive) const {
  CRefArray out;
  Object* o = Live(*this);
  if (!o) return out;
  auto& scene = Current();
  // Depth-first walk with an explicit stack, so a deep hierarchy cannot exhaust the call stack.
  // Parents come before their children and siblings keep their order. With children A and B, and
  // A1 under A, the stack goes from [B, A] to [B, A1] to [B], giving A, A1, B.
  std::vector<Id> stack;
  auto pushChildren = [&](Id id) {
    size_t mark = stack.size();
    for (Id c = scene.At(id).firstChild; c; c = scene.At(c).nextSibling) stack.push_back(c);
    // The last entry is popped first, so the new siblings are turned round. Only the part from
    // mark on may be reversed; entries below it are still waiting in their proper order.
    std::reverse(stack.begin() + static_cast<long>(mark), stack.end());
  };
  // The walk starts with the children, so the object itself is not in the result even if it
  // matches.
  pushChildren(o->id);
  while (!stack.empty()) {
    Id id = stack.back();
    stack.pop_back();
    const Object& c = scene.At(id);
    bool match = (name.IsEmpty() || c.name == name.Wide()) &&
                 (type.IsEmpty() || type.Wide() == host::detail::TypeName(c.kind)) &&
                 host::detail::MatchesFamilies(c.kind, families);
    if (match) out.Add(RefAccess::Make(id));
    // Descends whether or not this object matched, so a match below an object of another name or
    // type is still found.
    if (recursive) pushChildren(id);
  }
  return out;
}

CStatus X3DObject::AddChild(const CRefArray& children) {
  Object* o = Live(*this);
  if (!o) return CStatus::InvalidArgument;
  auto& scene = Current();
  if (scene.FailsInjected(Operation::AddChild, o->id)) return CStatus::Fail;
  CStatus status = CStatus::OK;
  for (long i = 0; i < children.GetCount(); ++i) {
    Id child = RefAccess::IdOf(children[i]);
    // An empty text means the move is allowed. This must precede the At call below, because the
    // child's id may not belong to a live object.
    std::string refused = scene.RefuseReparent(child, o->id);
    if (!refused.empty()) {
      scene.Journal([&] {
        std::string who = scene.Get(child) ? Name(child) : "<invalid>";
        return "AddChild " + Name(o->id) + " " + who + " refused: " + refused;
      });
      // One refusal does not stop the others: if the second of three children is refused, the
      // first and third are still attached and the call returns Fail. A caller that needs all or
      // nothing must undo the rest itself.
      status = CStatus::Fail;
      continue;
    }
    // A child already in place is not moved again, but the call is journaled and counts as a
    // success.
    if (scene.At(child).parent != o->id) scene.MoveKeepingGlobal(child, o->id);
    scene.Journal([&] { return std::string("AddChild " + Name(o->id) + " " + Name(child)); });
  }
  return status;
}

// Shared body of Add2DChain and Add3DChain; is3D selects the journal word, the injected failure
// and the kind of chain. The caller's root is assigned on success only.
static CStatus AddChain(const X3DObject& parent, bool is3D, const MATH::CVector3& start,
                        const MATH::CVector3& end, const MATH::CVector3& normal, int alignType,
                        const CString& name, ChainRoot& root) {
  Object* o = Live(parent);
  if (!o) return CStatus::InvalidArgument;
  auto& scene = Current();
  const char* op = is3D ? "Add3DChain " : "Add2DChain ";
  if (scene.FailsInjected(is3D ? Operation::Add3DChain : Operation::Add2DChain, o->id)) {
    return CStatus::Fail;
  }
  Id id = scene.CreateChain(o->id, ToEigen(start), ToEigen(end), ToEigen(normal), is3D, alignType,
                            name.Wide());
  // A null id means the scene could not build the chain, which is reported as an argument error,
  // unlike the injected failure above.
  if (!id) {
    scene.Journal([&] { return std::string(op + Name(o->id) + " failed: zero length"); });
    return CStatus::InvalidArgument;
  }
  const auto& chain = *scene.At(id).chain;
  scene.Journal([&] {
    return std::string(op + Name(id) + " under " + Name(o->id) + " (" + Name(chain.bones.front()) +
                       ", " + Name(chain.effector) + ")");
  });
  root = ChainRoot(RefAccess::Make(id));
  return CStatus::OK;
}

CStatus X3DObject::Add2DChain(const MATH::CVector3& start, const MATH::CVector3& end,
                              const MATH::CVector3& normal, si2DChainAlignType alignType,
                              const CString& name, ChainRoot& root) {
  return AddChain(*this, false, start, end, normal, alignType, name, root);
}

CStatus X3DObject::Add3DChain(const MATH::CVector3& start, const MATH::CVector3& end,
                              const MATH::CVector3& normal, const CString& name, ChainRoot& root) {
  // A 3D chain takes no alignment from its caller, so 0 is passed in that place.
  return AddChain(*this, true, start, end, normal, 0, name, root);
}

// ---------------------------------------------------------------- chains

ChainRoot ChainElement::GetRoot() const {
  Object* o = Live(*this);
  return o ? ChainRoot(RefAccess::Make(o->chainRoot)) : ChainRoot();
}

ChainEffector ChainElement::GetEffector() const {
  Object* o = Live(*this);
  if (!o) return ChainEffector();
  // The effector is stored once, in the data of the chain's root, so an element goes to its root
  // first.
  return ChainEffector(RefAccess::Make(Current().At(o->chainRoot).chain->effector));
}

CRefArray ChainRoot::GetBones() const {
  Object* o = Live(*this);
  if (!o) return CRefArray();
  const auto& bones = o->chain->bones;
  // The array is created at full size and filled by index, so entry i is bone i of the chain's own
  // list.
  CRefArray out(static_cast<long>(bones.size()));
  for (size_t i = 0; i < bones.size(); ++i) out[static_cast<long>(i)] = RefAccess::Make(bones[i]);
  return out;
}

CStatus ChainRoot::AddBone(const MATH::CVector3& end, siChainBoneType boneType, const CString& name,
                           ChainBone& bone) {
  Object* o = Live(*this);
  if (!o) return CStatus::InvalidArgument;
  auto& scene = Current();
  if (scene.FailsInjected(Operation::AddBone, o->id)) return CStatus::Fail;
  Id id = scene.AppendBone(o->id, ToEigen(end), static_cast<int>(boneType), name.Wide());
  // As with the chains, a null id stands for a bone of zero length; the chain then gets no new
  // bone and the caller's wrapper is not touched.
  if (!id) {
    scene.Journal([&] { return std::string("AddBone " + Name(o->id) + " failed: zero length"); });
    return CStatus::InvalidArgument;
  }
  scene.Journal([&] {
    return std::string("AddBone " + Name(id) +
                       " type=" + std::to_string(static_cast<int>(boneType)));
  });
  bone = ChainBone(RefAccess::Make(id));
  return CStatus::OK;
}

LONG ChainBone::GetIndex() const {
  Object* o = Live(*this);
  return o ? static_cast<LONG>(o->bone->index) : 0;
}

Joint ChainBone::GetJoint() const {
  Object* o = Live(*this);
  return o ? Joint(RefAccess::Make(o->bone->joint)) : Joint();
}

// ---------------------------------------------------------------- envelopes

CRefArray Envelope::GetDeformers() const {
  CRefArray out;
  if (Object* o = Live(*this)) {
    for (Id d : o->envelope->deformers) out.Add(RefAccess::Make(d));
  }
  return out;
}

// The mesh an envelope deforms, for journal lines.
static std::string EnvelopeMesh(const CRef& ref);

// Returns a light handle that holds the envelope's reference; the numbers are fetched only by
// GetArray. The time is journaled and has no other effect. An invalid envelope gives a handle on
// an empty reference, whose counts are 0.
CClusterPropertyElementArray Envelope::GetWeights(double time) const {
  if (IsValid()) {
    Current().Journal([&] { return "GetWeights " + EnvelopeMesh(ref_) + At(time); });
  }
  return CClusterPropertyElementArray(IsValid() ? ref_ : CRef());
}

CClusterElementArray Envelope::GetElements(double time) const {
  if (IsValid()) {
    Current().Journal([&] { return "GetElements " + EnvelopeMesh(ref_) + At(time); });
  }
  return CClusterElementArray(IsValid() ? ref_ : CRef());
}

// Handles resolve their reference again on each call, so one that outlives its envelope gets null
// here, not a stale pointer.
static host::detail::EnvelopeData* EnvelopeOf(const CRef& ref) {
  Object* o = host::detail::Resolve(ref);
  return o && o->envelope ? o->envelope.get() : nullptr;
}

// Looks for the deformer from the entry after the last hit, wrapping round. With 4 deformers and
// bindHint 1 the order is 2, 3, 0, 1, so a caller that asks in list order hits at the first try
// instead of scanning from the start. A deformer that is not found gives the identity.
MATH::CTransformation Envelope::GetDeformerBindPose(const CRef& deformer) const {
  Object* o = Live(*this);
  if (!o) return MATH::CTransformation();
  host::detail::EnvelopeData& e = *o->envelope;
  const Object* d = host::detail::Resolve(deformer);
  const size_t count = e.deformers.size();
  // An unresolved deformer ends the loop at once, and an envelope without deformers never enters
  // it, so the modulo is not taken by 0.
  for (size_t n = 0; d && n < count; ++n) {
    const size_t i = (e.bindHint + 1 + n) % count;
    if (e.deformers[i] != d->id) continue;
    e.bindHint = i;
    return host::detail::FromAffine(e.bindPoses[i]);
  }
  return MATH::CTransformation();
}

static std::string EnvelopeMesh(const CRef& ref) {
  auto* e = EnvelopeOf(ref);
  return e ? Name(e->mesh) : std::string();
}

// An envelope has one element for each point of its mesh, so the count follows the mesh and is not
// stored in the envelope.
static LONG ElementCount(const host::detail::EnvelopeData& e) {
  return static_cast<LONG>(Current().At(e.mesh).mesh->points.size());
}

LONG CClusterElementArray::GetCount() const {
  auto* e = EnvelopeOf(envelope_);
  return e ? ElementCount(*e) : 0;
}

LONG CClusterPropertyElementArray::GetCount() const {
  auto* e = EnvelopeOf(envelope_);
  return e ? ElementCount(*e) : 0;
}

// Values per element: one weight for each deformer.
LONG CClusterPropertyElementArray::GetValueSize() const {
  auto* e = EnvelopeOf(envelope_);
  return e ? static_cast<LONG>(e->deformers.size()) : 0;
}

CDoubleArray CClusterPropertyElementArray::GetArray() const {
  host::detail::HostCallTimer timer;
  auto* e = EnvelopeOf(envelope_);
  if (!e) return CDoubleArray();
  Current().Journal([&] { return "GetArray " + Name(e->mesh); });
  const std::vector<double>& weights = Current().Weights(*e);
  // Counted in bytes: 300 weights add 2400 where a double has 8 bytes.
  host::detail::CountWeightsRead(weights.size() * sizeof(double));
  return CDoubleArray(weights.data(), static_cast<long>(weights.size()));
}

CStatus CClusterPropertyElementArray::PutArray(const CDoubleArray& values) {
  host::detail::HostCallTimer timer;
  auto* e = EnvelopeOf(envelope_);
  if (!e) return CStatus::InvalidArgument;
  auto& scene = Current();
  auto mesh = [&] { return Name(e->mesh); };
  if (scene.FailsInjected(Operation::PutArray, e->mesh)) return CStatus::Fail;
  // PutWeights receives a bare pointer without a length, so the count must match exactly before it
  // is called. A negative count is ruled out before the cast, which would turn it into a huge
  // number.
  if (values.GetCount() < 0 || static_cast<size_t>(values.GetCount()) != scene.WeightCount(*e)) {
    scene.Journal([&] {
      return std::string("PutArray " + mesh() + " failed: " + std::to_string(values.GetCount()) +
                         " values for " + std::to_string(scene.WeightCount(*e)));
    });
    return CStatus::InvalidArgument;
  }
  // From here on the write is not refused; the count and the journal line follow it so that they
  // record completed writes only.
  scene.PutWeights(*e, values.GetArray());
  host::detail::CountWeightsWritten(scene.WeightCount(*e) * sizeof(double));
  scene.Journal([&] { return "PutArray " + mesh(); });
  return CStatus::OK;
}

}  // namespace XSI
