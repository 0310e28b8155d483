// Registry, class tree, names, hierarchy, deletion, parameters, selection and
// faults of the stand-in scene. Kinematics, chains and envelopes have files
// of their own.
#include "Scene.h"

#include <algorithm>
#include <cwctype>

namespace host::detail {

using namespace XSI;

// ---------------------------------------------------------------- classes

XSI::siClassID ClassOf(Kind kind) {
  switch (kind) {
    case Kind::SceneRoot:
    case Kind::Model:
      return siModelID;
    case Kind::Null:
      return siNullID;
    case Kind::PolygonMesh:
      return siPolygonMeshID;
    case Kind::ChainRoot:
      return siChainRootID;
    case Kind::ChainBone:
      return siChainBoneID;
    case Kind::ChainEffector:
      return siChainEffectorID;
    case Kind::Property:
      return siPropertyID;
    case Kind::Joint:
      return siJointID;
    case Kind::Envelope:
      return siEnvelopeID;
    case Kind::Subcomponent:
      return siSubComponentID;
    case Kind::Selection:
      return siSelectionID;
    case Kind::Filter:
      return siFilterID;
    case Kind::Application:
      return siApplicationID;
    case Kind::PluginRegistrar:
      return siPluginRegistrarID;
    case Kind::PluginItem:
      return siPluginItemID;
    case Kind::Context:
      return siContextID;
    case Kind::Command:
      return siCommandID;
  }
  return siUnknownClassID;
}

static siClassID BaseClass(siClassID cls) {
  switch (cls) {
    case siProjectItemID:
    case siFilterID:
    case siApplicationID:
    case siPluginRegistrarID:
    case siPluginItemID:
    case siCommandID:
    case siSubComponentID:
    case siSelectionID:
    case siContextID:
      return siSIObjectID;
    case siSceneItemID:
    case siPropertyID:
    case siJointID:
    case siEnvelopeID:
      return siProjectItemID;
    case siX3DObjectID:
      return siSceneItemID;
    case siModelID:
    case siNullID:
    case siPolygonMeshID:
    case siChainElementID:
      return siX3DObjectID;
    case siChainRootID:
    case siChainBoneID:
    case siChainEffectorID:
      return siChainElementID;
    default:
      return siUnknownClassID;
  }
}

bool ClassIsA(siClassID cls, siClassID base) {
  for (siClassID c = cls; c != siUnknownClassID; c = BaseClass(c)) {
    if (c == base) return true;
  }
  return false;
}

bool Is3D(Kind kind) { return ClassIsA(ClassOf(kind), siX3DObjectID); }

bool IsChainElement(Kind kind) {
  return kind == Kind::ChainRoot || kind == Kind::ChainBone || kind == Kind::ChainEffector;
}

const wchar_t* TypeName(Kind kind) {
  switch (kind) {
    case Kind::SceneRoot:
    case Kind::Model:
      return siModelType;
    case Kind::Null:
      return siNullPrimType;
    case Kind::PolygonMesh:
      return siPolyMeshType;
    case Kind::ChainRoot:
      return siChainRootPrimType;
    case Kind::ChainBone:
      return siChainBonePrimType;
    case Kind::ChainEffector:
      return siChainEffPrimType;
    case Kind::Property:
      return L"customparamset";
    case Kind::Joint:
      return L"joint";
    case Kind::Envelope:
      return L"envelop";
    case Kind::Subcomponent:
      return L"subcomponent";
    case Kind::Selection:
      return L"Selection";
    case Kind::Filter:
      return L"Filter";
    case Kind::Application:
      return L"Application";
    case Kind::PluginRegistrar:
      return L"PluginRegistrar";
    case Kind::PluginItem:
      return L"PluginItem";
    case Kind::Context:
      return L"Context";
    case Kind::Command:
      return L"Command";
  }
  return L"";
}

const wchar_t* DefaultName(Kind kind) {
  switch (kind) {
    case Kind::Model:
      return L"Model";
    case Kind::Null:
      return L"null";
    case Kind::PolygonMesh:
      return L"polymsh";
    case Kind::ChainRoot:
      return L"root";
    case Kind::ChainBone:
      return L"bone";
    case Kind::ChainEffector:
      return L"eff";
    case Kind::Envelope:
      return L"Envelope";
    default:
      return TypeName(kind);
  }
}

bool InFamily(Kind kind, const std::wstring& family) {
  if (!Is3D(kind)) return false;
  if (family == si3DObjectFamily) return true;
  switch (kind) {
    case Kind::PolygonMesh:
      return family == siMeshFamily;
    case Kind::ChainRoot:
    case Kind::ChainBone:
    case Kind::ChainEffector:
      return family == siChainElementFamily;
    case Kind::Null:
      return family == siNullPrimitiveFamily;
    case Kind::Model:
    case Kind::SceneRoot:
      return family == siModelFamily;
    default:
      return false;
  }
}

bool MatchesFamilies(Kind kind, const XSI::CStringArray& families) {
  bool anyNonEmpty = false;
  for (long i = 0; i < families.GetCount(); ++i) {
    if (families[i].IsEmpty()) continue;
    anyNonEmpty = true;
    if (InFamily(kind, families[i].Wide())) return true;
  }
  return !anyNonEmpty;
}

// ---------------------------------------------------------------- registry

Scene::Scene(Id base) : base_(base < 1 ? 1 : base) {
  Object& root = Create(Kind::SceneRoot, 0, L"Scene_Root");
  root.names = std::make_unique<ModelData>();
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
  if (kind == Kind::Model) o.names = std::make_unique<ModelData>();
  if (Is3D(kind) && kind != Kind::SceneRoot) {
    RegisterName(o, OwningModel(parent), name);
    LinkChild(parent, o.id);
  } else {
    o.name = name.empty() ? DefaultName(kind) : Sanitize(name);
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

// ---------------------------------------------------------------- names

std::wstring Scene::Sanitize(const std::wstring& name) {
  std::wstring out = name;
  for (wchar_t& c : out) {
    if (c == L'.' || c < 0x20 || c == 0x7f) c = L'_';
  }
  return out;
}

Id Scene::OwningModel(Id parent) const {
  const Object* p = Get(parent);
  if (!p) return sceneRoot;
  if (p->kind == Kind::Model || p->kind == Kind::SceneRoot) return p->id;
  return p->model;
}

// base followed by the decimal digits of number.
static std::wstring Numbered(const std::wstring& base, long number) {
  wchar_t digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + number % 10);
    number /= 10;
  } while (number > 0);
  std::wstring out = base;
  while (n > 0) out += digits[--n];
  return out;
}

// A name is free when no object of the model holds it.
void Scene::RegisterName(Object& object, Id model, const std::wstring& requested) {
  ModelData& ns = *At(model).names;
  std::wstring base =
      requested.empty() ? std::wstring(DefaultName(object.kind)) : Sanitize(requested);
  std::wstring name = base;
  auto taken = [&](const std::wstring& n) {
    auto it = ns.names.find(n);
    return it != ns.names.end() && it->second != object.id;
  };
  if (taken(name)) {
    // The smallest free number, found from a hint so that naming n objects
    // "bone" costs n steps, not n squared.
    long& next = ns.nextNumber[base];
    if (next < 1) next = 1;
    while (taken(Numbered(base, next))) ++next;
    name = Numbered(base, next);
    ++next;
  }
  object.model = model;
  object.name = name;
  ns.names[name] = object.id;
}

void Scene::ReleaseName(Object& object) {
  if (!Is3D(object.kind) || object.kind == Kind::SceneRoot) return;
  Object* model = Get(object.model);
  if (!model || !model->names) return;
  ModelData& ns = *model->names;
  auto it = ns.names.find(object.name);
  if (it != ns.names.end() && it->second == object.id) ns.names.erase(it);
  // Every base this name may be a numbered form of gets its hint lowered.
  const std::wstring& n = object.name;
  size_t digits = n.size();
  while (digits > 0 && std::iswdigit(n[digits - 1])) --digits;
  for (size_t split = digits; split < n.size(); ++split) {
    if (n[split] == L'0') continue;  // "bone01" is no numbered form
    if (n.size() - split > 9) continue;
    auto hint = ns.nextNumber.find(n.substr(0, split));
    if (hint == ns.nextNumber.end()) continue;
    long number = std::stol(n.substr(split));
    if (number < hint->second) hint->second = number;
  }
}

void Scene::SetName(Id id, const std::wstring& name) {
  Object& o = At(id);
  if (Is3D(o.kind) && o.kind != Kind::SceneRoot) {
    Id model = o.model;
    ReleaseName(o);
    RegisterName(o, model, name);
  } else {
    o.name = name.empty() ? DefaultName(o.kind) : Sanitize(name);
  }
}

std::wstring Scene::FullName(Id id) const {
  const Object* o = Get(id);
  if (!o) return L"";
  if (o->kind == Kind::SceneRoot) return o->name;
  if (!Is3D(o->kind)) {
    if (Get(o->owner)) return FullName(o->owner) + L"." + o->name;
    return o->name;
  }
  std::wstring full = o->name;
  for (Id m = o->model; m != sceneRoot && Get(m); m = At(m).model) {
    full = At(m).name + L"." + full;
  }
  return full;
}

std::string Scene::FullNameUtf8(Id id) const { return ToUtf8(FullName(id)); }

Id Scene::FindByFullName(const std::wstring& fullName) const {
  if (fullName == At(sceneRoot).name) return sceneRoot;
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = fullName.find(L'.', start);
    parts.push_back(fullName.substr(start, dot - start));
    if (dot == std::wstring::npos) break;
    start = dot + 1;
  }
  // Walk the models, then the object; a last part that no model holds may
  // name a property of the object before it.
  Id model = sceneRoot;
  for (size_t i = 0; i < parts.size(); ++i) {
    const ModelData& ns = *At(model).names;
    auto it = ns.names.find(parts[i]);
    if (it == ns.names.end()) return 0;
    Id found = it->second;
    if (i + 1 == parts.size()) return found;
    const Object& o = At(found);
    if (o.kind == Kind::Model) {
      model = found;
      continue;
    }
    if (i + 2 != parts.size()) return 0;
    for (Id p : o.properties) {
      if (At(p).name == parts[i + 1]) return p;
    }
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------- hierarchy

void Scene::LinkChild(Id parent, Id child) {
  Object& c = At(child);
  Object& p = At(parent);
  c.parent = parent;
  c.prevSibling = p.lastChild;
  c.nextSibling = 0;
  if (p.lastChild) {
    At(p.lastChild).nextSibling = child;
  } else {
    p.firstChild = child;
  }
  p.lastChild = child;
}

void Scene::Unlink(Id child) {
  Object& c = At(child);
  Object* p = Get(c.parent);
  if (!p) return;
  if (c.prevSibling) {
    At(c.prevSibling).nextSibling = c.nextSibling;
  } else {
    p->firstChild = c.nextSibling;
  }
  if (c.nextSibling) {
    At(c.nextSibling).prevSibling = c.prevSibling;
  } else {
    p->lastChild = c.prevSibling;
  }
  c.parent = c.prevSibling = c.nextSibling = 0;
}

std::vector<Id> Scene::Children(Id id) const {
  std::vector<Id> out;
  for (Id c = At(id).firstChild; c; c = At(c).nextSibling) out.push_back(c);
  return out;
}

// Walks up from id and, step for step, through ancestor's subtree in
// pre-order; the side that ends first answers, so a small subtree deep in
// the scene costs its own size, not its depth.
bool Scene::IsAncestorOrSelf(Id ancestor, Id id) const {
  auto next = [&](Id node) -> Id {
    if (At(node).firstChild) return At(node).firstChild;
    for (; node != ancestor; node = At(node).parent) {
      if (At(node).nextSibling) return At(node).nextSibling;
    }
    return 0;
  };
  for (Id up = id, down = ancestor;;) {
    if (up == ancestor || down == id) return true;
    up = At(up).parent;
    down = next(down);
    if (!up || !down) return false;  // one side ended without meeting the other
  }
}

std::string Scene::RefuseReparent(Id child, Id newParent) const {
  const Object* c = Get(child);
  const Object* p = Get(newParent);
  if (!c) return "empty or invalid reference";
  if (!p || !Is3D(p->kind)) return "the new parent is no 3D object";
  if (!Is3D(c->kind) || c->kind == Kind::SceneRoot) return "not a 3D object";
  // The rules that need no walk up the hierarchy come first.
  if (c->kind == Kind::ChainBone) return "a chain bone stays in its chain";
  if (c->kind == Kind::ChainEffector && p->chainRoot != c->chainRoot) {
    return "an effector stays under an element of its own chain";
  }
  if (IsAncestorOrSelf(child, newParent)) return "would make a cycle";
  return "";
}

// Names follow an object into the namespace of a model it moves into.
void Scene::RenameSubtreeInto(Id id, Id model) {
  Object& o = At(id);
  if (o.model != model) {
    ReleaseName(o);
    RegisterName(o, model, o.name);
  }
  if (o.kind == Kind::Model) return;  // its children stay in its own namespace
  for (Id c = o.firstChild; c; c = At(c).nextSibling) RenameSubtreeInto(c, model);
}

void Scene::MoveKeepingGlobal(Id child, Id newParent) {
  Affine global = Global(child);
  const Affine& parentGlobal = Global(newParent);
  Unlink(child);
  LinkChild(newParent, child);
  Object& c = At(child);
  c.local = parentGlobal.inverse(Eigen::Affine) * global;
  c.global = global;
  c.dirty = false;
  Id model = OwningModel(newParent);
  if (c.model != model) RenameSubtreeInto(child, model);
}

// ---------------------------------------------------------------- deletion

void Scene::Delete(Id id, bool branch) {
  Object& target = At(id);
  // A chain element takes its whole chain with it.
  std::vector<Id> tops;
  if (target.chainRoot) {
    Object& root = At(target.chainRoot);
    tops.push_back(root.id);
    for (Id b : root.chain->bones) tops.push_back(b);
    tops.push_back(root.chain->effector);
  } else {
    tops.push_back(id);
  }
  Id destination = At(tops.front()).parent;
  std::vector<Id> doomed;
  if (branch) {
    // Every object below a doomed top goes; chain elements below the root
    // are found by the walk, so each object is listed once.
    std::vector<Id> stack(tops.rbegin(), tops.rend());
    std::unordered_map<Id, bool> seen;
    while (!stack.empty()) {
      Id o = stack.back();
      stack.pop_back();
      if (seen[o]) continue;
      seen[o] = true;
      doomed.push_back(o);
      std::vector<Id> kids = Children(o);
      stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
  } else {
    doomed = tops;
    // The other children move to the parent of the deleted object (of the
    // chain's root), keeping their global poses.
    std::unordered_map<Id, bool> isDoomed;
    for (Id d : doomed) isDoomed[d] = true;
    for (Id d : doomed) {
      for (Id c : Children(d)) {
        if (!isDoomed.count(c)) MoveKeepingGlobal(c, destination);
      }
    }
  }
  for (Id d : doomed) Unlink(d);
  for (Id d : doomed) Destroy(d);
}

void Scene::Destroy(Id id) {
  Object* o = Get(id);
  if (!o) return;
  ReleaseName(*o);
  // Owned objects go with it.
  for (Id p : o->properties) objects_[Slot(p)].reset();
  if (o->bone && o->bone->joint) objects_[Slot(o->bone->joint)].reset();
  if (o->mesh) RemoveEnvelopes(id);
  // A lost deformer leaves every envelope it was in, with its column.
  std::vector<Id> envelopes = o->deformedEnvelopes;
  for (Id e : envelopes) DropDeformer(e, id);
  // Only a selected object, or a mesh whose components may be selected,
  // costs a walk over the selection.
  if (o->selected || o->mesh) {
    auto it =
        std::remove_if(selectionItems.begin(), selectionItems.end(), [&](const SelectionItem& s) {
          const Object* so = Get(s.id);
          return s.id == id || (so && so->sub && so->sub->mesh == id);
        });
    selectionItems.erase(it, selectionItems.end());
  }
  objects_[Slot(id)].reset();
}

// ---------------------------------------------------------------- parameters

XSI::CValue* Scene::FindParameter(Id id, const std::wstring& name) {
  Object* o = Get(id);
  if (!o) return nullptr;
  for (Parameter& p : o->params) {
    if (p.name == name) return &p.value;
  }
  if (o->bone && o->bone->joint) return FindParameter(o->bone->joint, name);
  return nullptr;
}

bool Scene::PutParameter(Id id, const std::wstring& name, const XSI::CValue& value) {
  XSI::CValue* slot = FindParameter(id, name);
  if (!slot) return false;
  // A parameter keeps its type.
  switch (slot->GetType()) {
    case CValue::siBool:
      *slot = static_cast<bool>(value);
      break;
    case CValue::siInt4:
      *slot = static_cast<LONG>(value);
      break;
    case CValue::siDouble:
      *slot = static_cast<double>(value);
      break;
    default:
      *slot = value;
  }
  // The first bone's "muteikop" is the chain's IK mute switch.
  Object& o = At(id);
  if (name == L"muteikop" && o.owner) {
    Object& bone = At(o.owner);
    if (bone.chainRoot) {
      Object& root = At(bone.chainRoot);
      if (!root.chain->bones.empty() && root.chain->bones.front() == bone.id) {
        Object& eff = At(root.chain->effector);
        if (static_cast<bool>(*slot)) {
          eff.holdPending = true;
          MarkDirty(eff.id);
        } else if (eff.holdPending) {
          Global(eff.id);  // the hold of the last muted pose stays
        }
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- selection

const SelectionItem* Scene::FindSelected(Id id) const {
  const Object* o = Get(id);
  if (!o || !o->selected) return nullptr;
  for (const SelectionItem& s : selectionItems) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

void Scene::SelectionAdd(Id id, bool branch) {
  Object& o = At(id);
  if (o.selected) {
    for (SelectionItem& s : selectionItems) {
      if (s.id == id) {
        s.branch = branch;
        return;
      }
    }
  }
  o.selected = true;
  selectionItems.push_back({id, branch});
}

void Scene::SelectionClear() {
  for (const SelectionItem& s : selectionItems) {
    if (Object* o = Get(s.id)) o->selected = false;
  }
  selectionItems.clear();
}

// ---------------------------------------------------------------- faults

bool Scene::ShouldFail(Operation op) {
  long& left = failIn[static_cast<size_t>(op)];
  if (left <= 0) return false;
  return --left == 0;
}

// ---------------------------------------------------------------- text

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t c = 0xFFFD;
    size_t extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    }
    bool ok = (b < 0x80) || extra > 0;
    for (size_t k = 1; ok && k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
    }
    if (!ok) {
      c = 0xFFFD;
      extra = 0;
    }
    out += static_cast<wchar_t>(c);
    i += 1 + extra;
  }
  return out;
}

}  // namespace host::detail
