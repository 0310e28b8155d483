// The scene's registry of objects by id, their names in their model, the
// scene of the process, and armed faults. Classes, naming rules, text,
// hierarchy, deletion, parameters, kinematics, chains, envelopes and the
// selection have files of their own.
#include "Scene.h"

#include <iterator>

namespace host::detail {

Scene::Scene(Id base) : base_(base < 1 ? 1 : base) {
  Object& root = Create(Kind::SceneRoot, 0, L"Scene_Root");
  root.names = std::make_unique<ModelNames>();
  root.dirty = false;
  sceneRoot = root.id;
  application = Create(Kind::Application, 0, L"Application").id;
  selection = Create(Kind::Selection, 0, L"Selection").id;
  filter = Create(Kind::Filter, 0, L"object").id;
}

Object& Scene::Create(Kind kind, Id parent, const std::wstring& name) {
  auto object = std::make_unique<Object>();
  object->id = NextId();
  object->kind = kind;
  Object& o = *object;
  objects_.push_back(std::move(object));
  if (kind == Kind::Model) o.names = std::make_unique<ModelNames>();
  if (Is3D(kind) && kind != Kind::SceneRoot) {
    RegisterName(o, OwningModel(parent), name);
    LinkChild(parent, o.id);
  } else {
    o.name = RequestedName(kind, name);
    o.owner = parent;
  }
  return o;
}

Object* Resolve(const XSI::CRef& ref) { return Current().Get(RefAccess::IdOf(ref)); }

// The scene of the process, made when the library loads; every SDK call
// reaches it, so it is a plain pointer rather than a guarded local static.
static std::unique_ptr<Scene> currentScene = std::make_unique<Scene>(1);

Scene& Current() { return *currentScene; }
void ResetCurrent() {
  Id next = currentScene->NextId();
  currentScene.reset();
  currentScene = std::make_unique<Scene>(next);
}

Id Scene::OwningModel(Id parent) const {
  const Object* p = Get(parent);
  if (!p) return sceneRoot;
  if (p->kind == Kind::Model || p->kind == Kind::SceneRoot) return p->id;
  return p->model;
}

void Scene::RegisterName(Object& object, Id model, const std::wstring& requested) {
  object.model = model;
  object.name = At(model).names->Register(object.id, RequestedName(object.kind, requested));
}

void Scene::ReleaseName(Object& object) {
  if (!Is3D(object.kind) || object.kind == Kind::SceneRoot) return;
  Object* model = Get(object.model);
  if (!model || !model->names) return;
  model->names->Release(object.id, object.name);
}

void Scene::SetName(Id id, const std::wstring& name) {
  Object& o = At(id);
  if (Is3D(o.kind) && o.kind != Kind::SceneRoot) {
    Id model = o.model;
    ReleaseName(o);
    RegisterName(o, model, name);
  } else {
    o.name = RequestedName(o.kind, name);
  }
}

namespace {

// clang-format off
struct OperationRow {
  Operation op;
  const char* name;  // as the journal writes it
};
constexpr OperationRow kOperations[] = {
    // op                         name
    {Operation::Add2DChain,       "Add2DChain"},
    {Operation::Add3DChain,       "Add3DChain"},
    {Operation::AddBone,          "AddBone"},
    {Operation::AddChild,         "AddChild"},
    {Operation::ApplyEnvelope,    "ApplyEnvelope"},
    {Operation::PutArray,         "PutArray"},
    {Operation::DeleteObj,        "DeleteObj"},
    {Operation::RemoveFlexEnv,    "RemoveFlexEnv"},
};
// clang-format on

constexpr bool RowsFollowOperations() {
  for (size_t i = 0; i < std::size(kOperations); ++i) {
    if (static_cast<size_t>(kOperations[i].op) != i) return false;
  }
  return std::size(kOperations) == kOperationCount;
}
static_assert(RowsFollowOperations(),
              "kOperations lists every operation in the order of Operation");

}  // namespace

bool Scene::ShouldFail(Operation op) {
  const size_t i = static_cast<size_t>(op);
  long& left = failIn[i];
  if (left <= 0) return false;
  if (--left > 0) return false;
  // Armed for several calls in a row: the next one fails too.
  if (--failTimes[i] > 0) left = 1;
  return true;
}

bool Scene::FailsInjected(Operation op, Id target) {
  if (!ShouldFail(op)) return false;
  Journal([&] {
    return std::string(kOperations[static_cast<size_t>(op)].name) + " " + FullNameUtf8(target) +
           " failed (injected)";
  });
  return true;
}

}  // namespace host::detail
