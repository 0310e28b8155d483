/*
 * Reads the host's current selection and flattens it into references, appending to the caller's
 * array without clearing it. The filter's name picks the path: a vertex selection is gathered as
 * groups and reduced to their owners, while other selections pass a family filter and branch items
 * are expanded through FindChildren. Component groups are read by late-bound calls on the host's
 * object model.
 */
#include "job/SelectionGathering.h"

namespace orvane {

using namespace XSI;

void CollectSelectedObjects(CRefArray& out) {
  Application application;
  Selection selection = application.GetSelection();
  CString filterName = selection.GetFilter().GetName();

  if (filterName == L"Vertex") {
    CValueArray groups;
    CollectComponentSelection(groups, siVertexID);
    const long count = groups.GetCount();
    for (long i = 0; i < count; ++i) {
      CValueArray group = static_cast<CValueArray>(groups[i]);
      // Slot 0 is the owner and slot 1 the components, as CollectComponentSelection fills them.
      out.Add(static_cast<CRef>(group[0]));
    }
    return;
  }

  CStringArray families(1);
  families.Add(si3DObjectFamily);
  CRefArray filtered = selection.GetArray().Filter(L"", families, L"");
  for (long i = 0; i < filtered.GetCount(); ++i) {
    X3DObject object(filtered[i]);
    if (object.GetSelected(siBranch)) {
      CRefArray descendants = object.FindChildren(L"", L"", families, true);
      for (long j = 0; j < descendants.GetCount(); ++j) out.Add(descendants[j]);
    } else {
      out.Add(filtered[i]);
    }
  }
}

void CollectComponentSelection(CValueArray& out, siClassID classId) {
  CComAPIHandler application;
  application.CreateInstance(L"XSI.Application");
  CComAPIHandler selection(application.GetProperty(L"Selection"));
  const long count = static_cast<LONG>(selection.GetProperty(L"Count"));

  CValueArray arguments(1);
  for (long i = 0; i < count; ++i) {
    // The inner loop reuses this argument array and overwrites its slot, so the index has to be
    // set afresh on each pass.
    arguments[0] = CValue(static_cast<LONG>(i));
    CValue item;
    selection.Invoke(L"Item", siDispatchMethod, item, arguments);
    if (item.IsEmpty()) continue;

    CComAPIHandler itemHandler(item);
    CValue subcomponent = itemHandler.GetProperty(L"Subcomponent");
    if (subcomponent.IsEmpty()) return;

    CComAPIHandler subHandler(subcomponent);
    CRef owner = static_cast<CRef>(subHandler.GetProperty(L"Parent3DObject"));
    CComAPIHandler collection(subHandler.GetProperty(L"ComponentCollection"));
    const long componentCount = static_cast<LONG>(collection.GetProperty(L"Count"));

    CRefArray components;
    for (long j = 0; j < componentCount; ++j) {
      arguments[0] = CValue(static_cast<LONG>(j));
      CValue component;
      collection.Invoke(L"Item", siDispatchMethod, component, arguments);
      components.Add(static_cast<CRef>(component));
    }
    // The count is tested first, as an empty collection has no entry 0.
    if (components.GetCount() > 0 && components[0].GetClassID() == classId) {
      CValueArray group(2);
      group[0] = CValue(owner);
      group[1] = CValue(components);
      out.Add(CValue(group));
    }
  }
}

}  // namespace orvane
