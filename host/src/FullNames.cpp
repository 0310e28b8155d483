// Full names: a 3D object's name after those of the models that hold it,
// another object's after its owner's, and the look-up back from them.
#include "Scene.h"

namespace host::detail {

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
    Id found = At(model).names->Find(parts[i]);
    if (!found) return 0;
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

}  // namespace host::detail
