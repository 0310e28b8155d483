// The application, its selection and filter, and the log.
#include "Scene.h"

namespace XSI {

using host::detail::Current;
using host::detail::Id;
using host::detail::Object;
using host::detail::RefAccess;

Application::Application() : SIObject(RefAccess::Make(Current().application)) {}

Model Application::GetActiveSceneRoot() const {
  return Model(RefAccess::Make(Current().sceneRoot));
}

Selection Application::GetSelection() const {
  return Selection(RefAccess::Make(Current().selection));
}

CStatus Application::LogMessage(const CString& message, siSeverityType severity) const {
  Current().log.push_back({message.Wide(), static_cast<int>(severity)});
  return CStatus::OK;
}

CRefArray Selection::GetArray() const {
  CRefArray out;
  // When IsValid is false the caller gets an empty array and nothing is journaled, so a journal
  // entry means the selection list was really read.
  if (!IsValid()) return out;
  auto& scene = Current();
  for (const auto& item : scene.selectionItems) out.Add(RefAccess::Make(item.id));
  scene.Journal([&] { return std::string("Selection.GetArray"); });
  return out;
}

LONG Selection::GetCount() const {
  // Counts the same list that GetArray walks, so the two agree as long as the selection does not
  // change between the calls.
  return IsValid() ? static_cast<LONG>(Current().selectionItems.size()) : 0;
}

Filter Selection::GetFilter() const {
  return IsValid() ? Filter(RefAccess::Make(Current().filter)) : Filter();
}

CStatus Selection::Clear() {
  if (!IsValid()) return CStatus::InvalidArgument;
  auto& scene = Current();
  scene.SelectionClear();
  scene.Journal([&] { return std::string("Selection.Clear"); });
  return CStatus::OK;
}

CStatus Selection::Add(const CRef& ref, siSelectMode mode) {
  auto& scene = Current();
  Object* o = host::detail::Resolve(ref);
  // Two sorts of object pass: those of a 3D kind, and those with sub set, which are not 3D in the
  // class tree. The null test must stand before the reads of o.
  if (!IsValid() || !o || !(host::detail::Is3D(o->kind) || o->sub)) {
    scene.Journal([&] { return std::string("Selection.Add refused: no selectable object"); });
    return CStatus::InvalidArgument;
  }
  // Only siSelectBranch sets the branch flag. Any other mode is added as a plain selection, though
  // the journal line still shows the mode's own number.
  scene.SelectionAdd(o->id, mode == siSelectBranch);
  scene.Journal([&] {
    return std::string("Selection.Add " + scene.FullNameUtf8(o->id) +
                       " mode=" + std::to_string(static_cast<int>(mode)));
  });
  return CStatus::OK;
}

}  // namespace XSI
