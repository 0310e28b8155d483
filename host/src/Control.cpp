// The control face: building, inspecting and steering the stand-in scene.
#include <algorithm>
#include <cmath>

#include "ControlFace.h"

namespace host {

namespace {

// Turns a reference into its object or throws. The other Need helpers build on it, so they can
// read the object at once; what names the calling operation in the message.
Object& Need(const CRef& ref, const char* what) {
  Object* o = detail::Resolve(ref);
  if (!o) throw Error(std::string(what) + ": empty or deleted reference");
  return *o;
}

Object& Need3D(const CRef& ref, const char* what) {
  Object& o = Need(ref, what);
  if (!detail::Is3D(o.kind))
    throw Error(std::string(what) + ": " + FullName(ref) + " is no 3D object");
  return o;
}

// Accepts the root, a bone or the effector and returns the root's object, not the element passed
// in. Functions such as Bones and Effector thus work from any element of the chain.
Object& NeedChain(const CRef& ref, const char* what) {
  Object& o = Need(ref, what);
  if (!o.chainRoot) throw Error(std::string(what) + ": " + FullName(ref) + " is no chain element");
  return Current().At(o.chainRoot);
}

Object& NeedEnvelope(const CRef& ref, const char* what) {
  Object& o = Need(ref, what);
  if (!o.envelope) throw Error(std::string(what) + ": " + FullName(ref) + " is no envelope");
  return o;
}

// Id 0 stands for no object and becomes an empty reference, so callers can pass on a failed lookup
// or a missing parent unchecked.
CRef Make(Id id) { return id ? RefAccess::Make(id) : CRef(); }

}  // namespace

void ResetScene() { detail::ResetCurrent(); }

std::string ToUtf8(const XSI::CString& text) { return detail::ToUtf8(text.Wide()); }
XSI::CString FromUtf8(const std::string& text) { return XSI::CString(detail::FromUtf8(text)); }
Pose ToPose(const XSI::MATH::CTransformation& transform) { return detail::ToAffine(transform); }
XSI::MATH::CTransformation ToTransformation(const Pose& pose) { return detail::FromAffine(pose); }

Pose MakePose(const Eigen::Vector3d& translation, const Eigen::Vector3d& rotationDegrees,
              const Eigen::Vector3d& scale) {
  const double k = M_PI / 180.0;
  // With column vectors the rightmost factor acts first: X, then Y, then Z, all about fixed axes.
  // Angles of (90, 0, 90) take the Y axis to Z by the first turn, and the last turn leaves it
  // there.
  Eigen::Matrix3d r = (Eigen::AngleAxisd(rotationDegrees.z() * k, Eigen::Vector3d::UnitZ()) *
                       Eigen::AngleAxisd(rotationDegrees.y() * k, Eigen::Vector3d::UnitY()) *
                       Eigen::AngleAxisd(rotationDegrees.x() * k, Eigen::Vector3d::UnitX()))
                          .toRotationMatrix();
  Pose p = Pose::Identity();
  // Scale acts before rotation, along the object's own axes. With scale (2, 1, 1) and 90 degrees
  // about Z, the point (1, 0, 0) becomes (2, 0, 0) and then (0, 2, 0).
  p.linear() = r * scale.asDiagonal();
  p.translation() = translation;
  return p;
}

// ---------------------------------------------------------------- names

std::string LegalName(const std::string& name) {
  return detail::ToUtf8(detail::LegalName(detail::FromUtf8(name)));
}

struct NameTable::Names {
  detail::ModelNames model;
  detail::Id next = 0;  // the id of the last name taken; each name has its own
};

NameTable::NameTable() : names_(std::make_unique<Names>()) {}
NameTable::~NameTable() = default;

std::string NameTable::Take(const std::string& requested, const std::string& defaultName) {
  // Only a requested name goes through LegalName; the default is used as given, so it must already
  // be in the form the caller wants.
  const std::wstring base = requested.empty() ? detail::FromUtf8(defaultName)
                                              : detail::LegalName(detail::FromUtf8(requested));
  // The increment comes before the call, so ids run from 1 and 0, which means no object elsewhere,
  // is not used.
  return detail::ToUtf8(names_->model.Register(++names_->next, base));
}

// ---------------------------------------------------------------- building

CRef SceneRoot() { return Make(Current().sceneRoot); }

// Shared by the model, null and mesh builders. The pose is global, so it is put only once the
// object hangs under its parent, against which a local pose is measured.
static CRef Add(Kind kind, const CRef& parent, const std::string& name, const Pose& global) {
  Object& p = Need3D(parent, "parent");
  auto& scene = Current();
  Object& o = scene.Create(kind, p.id, detail::FromUtf8(name));
  scene.PutGlobal(o.id, global);
  return Make(o.id);
}

CRef AddModel(const CRef& parent, const std::string& name) {
  // A new model starts exactly on its parent's pose. Global(parent) is evaluated before Add runs,
  // so a bad parent is reported under the name Global.
  return Add(Kind::Model, parent, name, Global(parent));
}

CRef AddNull(const CRef& parent, const std::string& name, const Pose& global) {
  return Add(Kind::Null, parent, name, global);
}

CRef AddPolygonMesh(const CRef& parent, const std::string& name,
                    const std::vector<Eigen::Vector3d>& points,
                    const std::vector<std::vector<long>>& polygons, const Pose& global) {
  // All indices are checked before anything is created, so a refused mesh leaves no object in the
  // scene. With 4 points, 0 to 3 are accepted.
  for (size_t p = 0; p < polygons.size(); ++p) {
    for (long index : polygons[p]) {
      if (index < 0 || static_cast<size_t>(index) >= points.size()) {
        throw Error("mesh \"" + name + "\": polygon " + std::to_string(p) + " uses point " +
                    std::to_string(index) + " of " + std::to_string(points.size()));
      }
    }
  }
  CRef mesh = Add(Kind::PolygonMesh, parent, name, global);
  Object& o = Current().At(RefAccess::IdOf(mesh));
  o.mesh = std::make_unique<detail::MeshData>();
  o.mesh->points = points;
  o.mesh->polygons = polygons;
  return mesh;
}

CRef AddChain(const CRef& parent, const std::vector<Eigen::Vector3d>& joints,
              const ChainOptions& options) {
  Object& p = Need3D(parent, "chain parent");
  // This and the length test below come before CreateChain, so a refused list of joints leaves no
  // partial chain behind.
  if (joints.size() < 2) throw Error("a chain needs at least two joints");
  for (size_t i = 1; i < joints.size(); ++i) {
    // Written as a negated comparison so that a NaN distance is refused too; a plain test for zero
    // would let it through.
    if (!((joints[i] - joints[i - 1]).norm() > 0.0)) {
      throw Error("chain joints " + std::to_string(i - 1) + " and " + std::to_string(i) +
                  " coincide: zero-length bone");
    }
  }
  // Names are laid out as root, bones in order, then effector. Three joints make two bones, so
  // index 0 is the root, 1 and 2 the bones and 3 the effector. A missing or empty entry leaves the
  // default name.
  auto name = [&](size_t i) {
    return i < options.names.size() ? detail::FromUtf8(options.names[i]) : std::wstring();
  };
  auto& scene = Current();
  // The first two joints yield the root, the first bone and an effector at joints[1]. Each further
  // joint then adds one bone from the last tip and moves the effector along, so n joints give n -
  // 1 bones.
  Id root = scene.CreateChain(p.id, joints[0], joints[1], options.normal, options.is3D,
                              options.is3D ? 0 : XSI::si2DChainAlignPlane, name(0));
  std::vector<Id> bones{scene.At(root).chain->bones.front()};
  for (size_t i = 2; i < joints.size(); ++i) {
    bones.push_back(scene.AppendBone(root, joints[i], options.is3D ? 2 : 1, L""));
  }
  // Names after creation, so that a default never takes a name asked for.
  for (size_t b = 0; b < bones.size(); ++b) {
    if (!name(b + 1).empty()) scene.SetName(bones[b], name(b + 1));
  }
  if (!name(joints.size()).empty())
    scene.SetName(scene.At(root).chain->effector, name(joints.size()));
  return Make(root);
}

// ---------------------------------------------------------------- inspecting

bool Exists(const CRef& ref) { return detail::Resolve(ref) != nullptr; }
std::string Name(const CRef& ref) { return detail::ToUtf8(Need(ref, "Name").name); }
std::string FullName(const CRef& ref) {
  // Does not throw on a dead reference, unlike Name, because the error messages in this file call
  // it while reporting a problem.
  Object* o = detail::Resolve(ref);
  return o ? Current().FullNameUtf8(o->id) : std::string("<invalid>");
}
std::string TypeOf(const CRef& ref) {
  return detail::ToUtf8(detail::TypeName(Need(ref, "TypeOf").kind));
}
CRef Find(const std::string& fullName) {
  return Make(Current().FindByFullName(detail::FromUtf8(fullName)));
}
CRef Parent(const CRef& ref) {
  Object& o = Need(ref, "Parent");
  // 3D objects are linked through parent; others, such as properties and envelopes, answer with
  // their owner instead.
  return Make(detail::Is3D(o.kind) ? o.parent : o.owner);
}
std::vector<CRef> Children(const CRef& ref) {
  std::vector<CRef> out;
  for (Id c : Current().Children(Need3D(ref, "Children").id)) out.push_back(Make(c));
  return out;
}
std::vector<CRef> Descendants(const CRef& ref) {
  std::vector<CRef> out;
  // An explicit stack gives a depth-first walk, parents before their children, without recursion.
  // The starting object itself is not in the result.
  std::vector<Id> stack;
  auto& scene = Current();
  auto push = [&](Id id) {
    std::vector<Id> kids = scene.Children(id);
    // Children go on in reverse so that the first is popped first. If A has child A1 and B is A's
    // sibling, the result reads A, A1, B.
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  };
  push(Need3D(ref, "Descendants").id);
  while (!stack.empty()) {
    Id id = stack.back();
    stack.pop_back();
    out.push_back(Make(id));
    push(id);
  }
  return out;
}
Pose Global(const CRef& ref) { return Current().Global(Need3D(ref, "Global").id); }
Pose Local(const CRef& ref) { return Current().Local(Need3D(ref, "Local").id); }
void PutGlobal(const CRef& ref, const Pose& pose) {
  Current().PutGlobal(Need3D(ref, "PutGlobal").id, pose);
}
void PutLocal(const CRef& ref, const Pose& pose) {
  Current().PutLocal(Need3D(ref, "PutLocal").id, pose);
}
void Rename(const CRef& ref, const std::string& name) {
  Current().SetName(Need(ref, "Rename").id, detail::FromUtf8(name));
}
XSI::CValue Parameter(const CRef& ref, const std::string& name) {
  XSI::CValue* v = Current().FindParameter(Need(ref, "Parameter").id, detail::FromUtf8(name));
  if (!v) throw Error(FullName(ref) + " has no parameter \"" + name + "\"");
  return *v;
}
void PutParameter(const CRef& ref, const std::string& name, const XSI::CValue& value) {
  if (!Current().PutParameter(Need(ref, "PutParameter").id, detail::FromUtf8(name), value)) {
    throw Error(FullName(ref) + " has no parameter \"" + name + "\"");
  }
}

// ---------------------------------------------------------------- chains

bool IsChainElement(const CRef& ref) {
  Object* o = detail::Resolve(ref);
  // A plain question: an empty or deleted reference gives false here, where ChainRootOf would
  // throw.
  return o && o->chainRoot;
}
CRef ChainRootOf(const CRef& element) { return Make(NeedChain(element, "ChainRootOf").id); }
std::vector<CRef> Bones(const CRef& root) {
  std::vector<CRef> out;
  for (Id b : NeedChain(root, "Bones").chain->bones) out.push_back(Make(b));
  return out;
}
CRef Effector(const CRef& root) { return Make(NeedChain(root, "Effector").chain->effector); }
bool Is3DChain(const CRef& root) { return NeedChain(root, "Is3DChain").chain->is3D; }
static detail::BoneData& NeedBone(const CRef& bone, const char* what) {
  Object& o = Need(bone, what);
  if (!o.bone) throw Error(std::string(what) + ": " + FullName(bone) + " is no chain bone");
  return *o.bone;
}
int BoneType(const CRef& bone) { return NeedBone(bone, "BoneType").boneType; }
double BoneLength(const CRef& bone) { return NeedBone(bone, "BoneLength").length; }
bool IsMuted(const CRef& root) { return Current().IsMuted(NeedChain(root, "IsMuted").id); }
void SetMuted(const CRef& root, bool muted) {
  Object& r = NeedChain(root, "SetMuted");
  // The mute switch lives in the Kinematic Chain property of the first bone, whichever element was
  // passed. CreateChain makes that bone together with the root, so front() has something to
  // return.
  Current().PutParameter(Current().At(r.chain->bones.front()).bone->kinematicChain, L"muteikop",
                         XSI::CValue(muted));
}
Eigen::Vector3d BoneTip(const CRef& bone) {
  // Called only for its check: it throws on anything but a bone before the scene is asked for the
  // tip.
  NeedBone(bone, "BoneTip");
  return Current().BoneTip(RefAccess::IdOf(bone));
}

// ---------------------------------------------------------------- envelopes

static Object& NeedMesh(const CRef& mesh, const char* what) {
  Object& o = Need(mesh, what);
  if (!o.mesh) throw Error(std::string(what) + ": " + FullName(mesh) + " is no polygon mesh");
  return o;
}
std::vector<Eigen::Vector3d> Points(const CRef& mesh) {
  return NeedMesh(mesh, "Points").mesh->points;
}
std::vector<std::vector<long>> Polygons(const CRef& mesh) {
  return NeedMesh(mesh, "Polygons").mesh->polygons;
}
std::vector<CRef> Envelopes(const CRef& mesh) {
  std::vector<CRef> out;
  for (Id e : NeedMesh(mesh, "Envelopes").mesh->envelopes) out.push_back(Make(e));
  return out;
}
CRef ApplyEnvelope(const CRef& mesh, const std::vector<CRef>& deformers,
                   const std::vector<double>& weights) {
  Object& m = NeedMesh(mesh, "ApplyEnvelope");
  std::vector<Id> ids;
  // Every deformer is resolved before the envelope is made, so one bad reference throws with the
  // mesh unchanged.
  for (const CRef& d : deformers) ids.push_back(Need3D(d, "deformer").id);
  auto& scene = Current();
  Id env = scene.ApplyEnvelope(m.id, ids);
  if (!env) throw Error("ApplyEnvelope " + FullName(mesh) + ": no valid deformer");
  auto& e = *scene.At(env).envelope;
  // An empty list is not an error; it keeps the weights that the scene's ApplyEnvelope gave the
  // new envelope.
  if (!weights.empty()) {
    // Compared with the deformers the envelope really holds, not with the list passed in, since
    // the scene decides which ones it takes.
    if (weights.size() != scene.WeightCount(e)) {
      // The text reads e.deformers, so it is put together before RemoveEnvelope takes that
      // envelope away.
      std::string message = "ApplyEnvelope " + FullName(mesh) + ": " +
                            std::to_string(weights.size()) + " weights for " +
                            std::to_string(m.mesh->points.size()) + " points x " +
                            std::to_string(e.deformers.size()) + " deformers";
      scene.RemoveEnvelope(env);  // only the new one: the mesh's earlier envelopes stay
      throw Error(message);
    }
    scene.PutWeights(e, weights.data());
  }
  return Make(env);
}
std::vector<CRef> Deformers(const CRef& envelope) {
  std::vector<CRef> out;
  for (Id d : NeedEnvelope(envelope, "Deformers").envelope->deformers) out.push_back(Make(d));
  return out;
}
std::vector<double> Weights(const CRef& envelope) {
  return Current().Weights(*NeedEnvelope(envelope, "Weights").envelope);
}
// Unlike Weights, this returns a reference and makes no copy of the array. Use it before the
// envelope is changed or removed, and take Weights for values that must outlast that.
const std::vector<double>& HeldWeights(const CRef& envelope) {
  return Current().Weights(*NeedEnvelope(envelope, "HeldWeights").envelope);
}
Pose BindPose(const CRef& envelope, size_t deformer) {
  auto& e = *NeedEnvelope(envelope, "BindPose").envelope;
  if (deformer >= e.bindPoses.size())
    throw Error("BindPose: no deformer " + std::to_string(deformer));
  return e.bindPoses[deformer];
}

Pose MeshBindPose(const CRef& envelope) {
  return NeedEnvelope(envelope, "MeshBindPose").envelope->meshBind;
}

void SetBindPoses(const CRef& envelope, const Pose& meshBind, const std::vector<Pose>& deformers) {
  auto& e = *NeedEnvelope(envelope, "SetBindPoses").envelope;
  // DeformedPoints indexes bindPoses by deformer, so both lists must stay equally long and in the
  // same order. The check precedes both assignments, so a refused call changes nothing.
  if (deformers.size() != e.deformers.size()) {
    throw Error("SetBindPoses: " + std::to_string(deformers.size()) + " poses for " +
                std::to_string(e.deformers.size()) + " deformers");
  }
  e.meshBind = meshBind;
  e.bindPoses = deformers;
}

// Returns global positions. Without envelopes they follow the mesh's current pose; with envelopes
// that pose plays no part, and only the bind poses and the deformers' current poses count.
std::vector<Eigen::Vector3d> DeformedPoints(const CRef& mesh) {
  Object& m = NeedMesh(mesh, "DeformedPoints");
  auto& scene = Current();
  const auto& points = m.mesh->points;
  std::vector<Eigen::Vector3d> out(points.size());
  if (m.mesh->envelopes.empty()) {
    const Pose& g = scene.Global(m.id);
    for (size_t p = 0; p < points.size(); ++p) out[p] = g * points[p];
    return out;
  }
  // A deformer stack: the first envelope skins the points from the mesh's
  // pose at its application; each later one takes the points the one before
  // gave, carried from that envelope's mesh pose to its own, and skins them
  // again.
  Pose from = Pose::Identity();
  std::copy(points.begin(), points.end(), out.begin());
  for (Id env : m.mesh->envelopes) {
    auto& e = *scene.At(env).envelope;
    const std::vector<double>& weights = scene.Weights(e);
    std::vector<Pose> skin;
    for (size_t d = 0; d < e.deformers.size(); ++d) {
      // Takes a point from where the deformer stood at binding to where it stands now. A deformer
      // that has not moved gives the identity up to rounding; one bound at x = 1 and now at x = 4,
      // without rotation or scale, shifts points by 3.
      skin.push_back(scene.Global(e.deformers[d]) * e.bindPoses[d].inverse(Eigen::Affine));
    }
    // The first envelope takes the points into the mesh's pose at its
    // application; a later one carries them only when the mesh stood
    // elsewhere, so that envelopes applied at one mesh pose add no rounding.
    const bool first = env == m.mesh->envelopes.front();
    // The matrices are compared exactly, without a tolerance, because even a tiny difference in
    // mesh pose is a real move to carry.
    const bool carried = first || e.meshBind.matrix() != from.matrix();
    // For a later envelope the points are global, so from's inverse first brings them back into
    // the mesh's space and meshBind then places them at this envelope's pose.
    const Pose carry = first ? e.meshBind : e.meshBind * from.inverse(Eigen::Affine);
    const size_t count = e.deformers.size();
    for (size_t p = 0; p < points.size(); ++p) {
      const Eigen::Vector3d rest = carried ? carry * out[p] : out[p];
      Eigen::Vector3d sum = Eigen::Vector3d::Zero();
      for (size_t d = 0; d < count; ++d) {
        // Weights lie point by point, one entry per deformer: with 3 deformers, point 2 and
        // deformer 1 read index 2 * 3 + 1 = 7.
        double w = weights[p * count + d];
        // Weights are percentages, so 75 and 25 blend as 0.75 and 0.25. The sum is not normalised:
        // a total of 100 gives a true average, and a point with no weight at all ends at the
        // origin.
        if (w != 0.0) sum += (w / 100.0) * (skin[d] * rest);
      }
      out[p] = sum;
    }
    // Remembered for the next envelope, whose carry starts from the mesh pose these points belong
    // to.
    from = e.meshBind;
  }
  return out;
}

// ---------------------------------------------------------------- selection

void Select(const CRef& ref, bool branch) {
  Current().SelectionAdd(Need3D(ref, "Select").id, branch);
}

CRef SelectComponents(const CRef& mesh, XSI::siClassID componentClass,
                      const std::vector<long>& indices) {
  Object& m = NeedMesh(mesh, "SelectComponents");
  auto& scene = Current();
  // Each call makes a new Subcomponent object under the mesh, even for the same indices. It has to
  // be an object with an id, because the selection list holds ids.
  Object& sub = scene.Create(Kind::Subcomponent, m.id, L"subcomponent");
  sub.sub = std::make_unique<detail::SubcomponentData>();
  sub.sub->mesh = m.id;
  sub.sub->componentClass = componentClass;
  sub.sub->indices = indices;
  scene.SelectionAdd(sub.id, false);
  return Make(sub.id);
}

void ClearSelection() { Current().SelectionClear(); }

void SetSelectionFilter(const std::string& name) {
  auto& scene = Current();
  scene.filterName = detail::FromUtf8(name);
  // The name is held twice, in the scene and on the Filter object that Selection.GetFilter hands
  // out, and both must change together.
  scene.At(scene.filter).name = scene.filterName;
}

std::string SelectionFilter() { return detail::ToUtf8(Current().filterName); }

std::vector<SelectedItem> SelectionItems() {
  std::vector<SelectedItem> out;
  for (const auto& s : Current().selectionItems) out.push_back({Make(s.id), s.branch});
  return out;
}

// ---------------------------------------------------------------- log, journal, faults

std::vector<LogEntry> Log() {
  std::vector<LogEntry> out;
  for (const auto& e : Current().log) out.push_back({detail::ToUtf8(e.message), e.severity});
  return out;
}
void ClearLog() { Current().log.clear(); }
// Gives the live list, not a copy as Log does: later entries and ClearJournal show through a
// reference the caller keeps.
const std::vector<std::string>& Journal() { return Current().journal; }
void ClearJournal() { Current().journal.clear(); }
void EnableJournal(bool on) { Current().journalOn = on; }

void FailCall(Operation op, long n, long times) {
  // Each operation has its own pair of counters, so arming one leaves the others alone. Values are
  // clamped, not refused: n = -5 with times = 0 is stored as 0 and 1. A new call replaces the
  // earlier setting.
  Current().failIn[static_cast<size_t>(op)] = n < 0 ? 0 : n;
  Current().failTimes[static_cast<size_t>(op)] = times < 1 ? 1 : times;
}
void ReverseEnvelopeDeformers(bool on) { Current().reverseEnvelopeDeformers = on; }
void AddUnaskedDeformer(const CRef& deformer) {
  // An empty reference switches this off by storing id 0; anything else must be a live 3D object,
  // or the call throws and the old setting stays.
  Current().unaskedDeformer = deformer == CRef() ? 0 : Need3D(deformer, "AddUnaskedDeformer").id;
}

XSI::CScriptErrorDescriptor RunScript(const std::string& code) {
  XSI::Application app;
  return app.ExecuteScriptCode(FromUtf8(code), L"VBScript");
}

}  // namespace host
