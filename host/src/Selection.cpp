// The selection: items in order, each alone or as a branch.
#include "Scene.h"

namespace host::detail {

// The selected flag answers for unselected objects without a scan of the items, so it must be kept
// in step with the list.
const SelectionItem* Scene::FindSelected(Id id) const {
  const Object* o = Get(id);
  if (!o || !o->selected) return nullptr;
  for (const SelectionItem& s : selectionItems) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Adding a selected object again keeps its position and only replaces its branch setting.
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
    // An item may have been deleted since it was selected, in which case Get returns null.
    if (Object* o = Get(s.id)) o->selected = false;
  }
  selectionItems.clear();
}

}  // namespace host::detail
