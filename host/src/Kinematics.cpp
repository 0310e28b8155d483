// Global and local poses, their cache, and the IK hold of muted chains.
//
// Local poses are primary; each object caches its global pose. Changing a
// pose marks the object's branch dirty, stopping at objects already dirty
// (whose branches are dirty already), so a run of pose writes down a chain
// costs what it touches, not the chain's length each time.
#include "Scene.h"

namespace host::detail {

void Scene::MarkDirty(Id id) {
  std::vector<Id> stack{id};
  while (!stack.empty()) {
    Object& o = At(stack.back());
    stack.pop_back();
    if (o.dirty) continue;
    o.dirty = true;
    for (Id c = o.firstChild; c; c = At(c).nextSibling) stack.push_back(c);
  }
}

const Affine& Scene::Global(Id id) {
  Object& target = At(id);
  if (!target.dirty) return target.global;
  std::vector<Id> path;
  for (Id a = id; a && At(a).dirty; a = At(a).parent) path.push_back(a);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    Object& o = At(*it);
    if (o.parent) {
      o.global = At(o.parent).global * o.local;
    } else {
      o.global = o.local;
    }
    o.dirty = false;
    if (o.holdPending) ResolveHold(o);
  }
  return target.global;
}

const Affine& Scene::Local(Id id) {
  Global(id);  // resolves a pending hold
  return At(id).local;
}

// While a chain is muted its effector sits at the tip of the last bone; its
// rotation and scale stay its own.
void Scene::ResolveHold(Object& effector) {
  effector.holdPending = false;
  const Object& root = At(effector.chainRoot);
  if (root.chain->bones.empty()) return;
  Eigen::Vector3d tip = BoneTip(root.chain->bones.back());
  effector.global.translation() = tip;
  if (effector.parent) {
    effector.local = At(effector.parent).global.inverse(Eigen::Affine) * effector.global;
  } else {
    effector.local = effector.global;
  }
}

Eigen::Vector3d Scene::BoneTip(Id bone) {
  return Global(bone) * Eigen::Vector3d(At(bone).bone->length, 0.0, 0.0);
}

bool Scene::IsMuted(Id root) const {
  const Object& r = At(root);
  if (!r.chain || r.chain->bones.empty()) return false;
  const Object& first = At(r.chain->bones.front());
  const Object* kc = Get(first.bone->kinematicChain);
  if (!kc) return false;
  for (const Parameter& p : kc->params) {
    if (p.name == L"muteikop") return static_cast<bool>(p.value);
  }
  return false;
}

void Scene::PoseChanged(Id id) {
  const Object& o = At(id);
  if (!o.chainRoot || !IsMuted(o.chainRoot)) return;
  Object& eff = At(At(o.chainRoot).chain->effector);
  eff.holdPending = true;
  MarkDirty(eff.id);
}

void Scene::PutGlobal(Id id, const Affine& pose) {
  Object& o = At(id);
  if (o.kind == Kind::SceneRoot) return;
  Affine parentGlobal = o.parent ? Global(o.parent) : Affine::Identity();
  o.local = parentGlobal.inverse(Eigen::Affine) * pose;
  for (Id c = o.firstChild; c; c = At(c).nextSibling) MarkDirty(c);
  o.global = pose;
  o.dirty = o.holdPending;
  PoseChanged(id);
}

void Scene::PutLocal(Id id, const Affine& pose) {
  Object& o = At(id);
  if (o.kind == Kind::SceneRoot) return;
  o.local = pose;
  o.dirty = false;  // so that MarkDirty walks the branch
  MarkDirty(id);
  PoseChanged(id);
}

Affine ToAffine(const XSI::MATH::CTransformation& transform) {
  Affine a;
  a.matrix() = Eigen::Map<const Eigen::Matrix4d>(transform.GetMatrixValues());
  return a;
}

XSI::MATH::CTransformation FromAffine(const Affine& pose) {
  XSI::MATH::CTransformation t;
  t.SetMatrixValues(pose.matrix().data());
  return t;
}

}  // namespace host::detail
