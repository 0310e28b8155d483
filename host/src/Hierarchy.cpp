// The hierarchy of 3D objects: children in order, re-parenting and its
// rules, and names that follow an object into another model.
#include "Scene.h"

namespace host::detail {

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

}  // namespace host::detail
