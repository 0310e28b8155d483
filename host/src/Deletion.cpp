// Deleting objects alone or with their branch, and everything they own.
#include <algorithm>
#include <unordered_map>

#include "Scene.h"

namespace host::detail {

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

}  // namespace host::detail
