// The scripting object model behind CComAPIHandler: the application, its
// selection, selection items, subcomponents and component collections.
#include "Scene.h"

namespace XSI {

using host::detail::Current;
using host::detail::Object;
using host::detail::RefAccess;

namespace {

// What a handle stands for, beside the object it targets.
enum Facet : int {
  // A plain reference enters here; application and selection share this facet and are told apart
  // by their ids.
  kObject = 0,         // the application, the selection, any object
  kSelectionItem = 1,  // an item of the selection (an object or a subcomponent)
  kSubcomponent = 2,   // the components of one mesh that an item selects
  kCollection = 3,     // the components themselves
};

bool Is(const CString& name, const wchar_t* expected) { return name == expected; }

}  // namespace

// A reference starts as a plain object, while a dispatch value keeps the facet it already carries.
// Any other type leaves object_ as default-constructed.
CComAPIHandler::CComAPIHandler(const CValue& object) {
  if (object.GetType() == CValue::siRef) {
    object_ = CValue(RefAccess::Dispatch(static_cast<CRef>(object), kObject));
  } else if (object.GetType() == CValue::siDispatch) {
    object_ = object;
  }
}

// An unknown name returns before object_ is touched, so the handler keeps what it held.
CStatus CComAPIHandler::CreateInstance(const CString& name) {
  if (!Is(name, L"XSI.Application")) return CStatus::InvalidArgument;
  object_ = CValue(RefAccess::Dispatch(RefAccess::Make(Current().application), kObject));
  return CStatus::OK;
}

// The target is resolved first, then the facet decides which names are understood. A name that the
// facet does not know gives an empty value, which Invoke reports as Fail.
CValue CComAPIHandler::GetProperty(const CString& name) const {
  auto& scene = Current();
  auto handle = static_cast<CDispatchRef>(object_);
  const CRef& target = RefAccess::TargetOf(handle);
  const Object* o = host::detail::Resolve(target);
  if (!o) return CValue();
  switch (RefAccess::FacetOf(handle)) {
    case kObject:
      if (o->id == scene.application && Is(name, L"Selection")) {
        return CValue(RefAccess::Dispatch(RefAccess::Make(scene.selection), kObject));
      }
      if (o->id == scene.selection && Is(name, L"Count")) {
        return CValue(static_cast<LONG>(scene.selectionItems.size()));
      }
      break;
    case kSelectionItem:
      if (Is(name, L"Subcomponent")) {
        // The target stays the same and only the facet changes. An item that selects a whole
        // object has no sub, so it gives an empty value.
        return o->sub ? CValue(RefAccess::Dispatch(target, kSubcomponent)) : CValue();
      }
      break;
    case kSubcomponent:
      // sub is read unchecked here because this facet is handed out above only when sub is set.
      if (Is(name, L"Parent3DObject")) return CValue(RefAccess::Make(o->sub->mesh));
      if (Is(name, L"ComponentCollection")) return CValue(RefAccess::Dispatch(target, kCollection));
      break;
    case kCollection:
      if (Is(name, L"Count")) return CValue(static_cast<LONG>(o->sub->indices.size()));
      break;
    default:
      break;
  }
  return CValue();
}

CStatus CComAPIHandler::Invoke(const CString& name, LONG callType, CValue& result,
                               const CValueArray& arguments) {
  // Cleared first, so that every failing path leaves an empty result.
  result = CValue();
  if (callType == siDispatchPropertyGet) {
    result = GetProperty(name);
    return result.IsEmpty() ? CStatus::Fail : CStatus::OK;
  }
  if (callType != siDispatchMethod || !Is(name, L"Item") || arguments.GetCount() != 1) {
    return CStatus::Fail;
  }
  auto& scene = Current();
  auto handle = static_cast<CDispatchRef>(object_);
  const CRef& target = RefAccess::TargetOf(handle);
  const Object* o = host::detail::Resolve(target);
  if (!o) return CStatus::Fail;
  const long index = static_cast<long>(arguments[0]);
  if (RefAccess::FacetOf(handle) == kObject && o->id == scene.selection) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 3 items, 0 to 2 pass and 3 is refused.
    if (index < 0 || static_cast<size_t>(index) >= scene.selectionItems.size()) {
      return CStatus::InvalidArgument;
    }
    // The handle holds the item's id, not its position, so later changes to the order of the
    // selection do not redirect it.
    CRef item = RefAccess::Make(scene.selectionItems[static_cast<size_t>(index)].id);
    result = CValue(RefAccess::Dispatch(item, kSelectionItem));
    return CStatus::OK;
  }
  if (RefAccess::FacetOf(handle) == kCollection && o->sub) {
    if (index < 0 || static_cast<size_t>(index) >= o->sub->indices.size()) {
      return CStatus::InvalidArgument;
    }
    // The argument is a position in indices, not a component number: with indices {4, 9}, Item(1)
    // gives component 9.
    result = CValue(RefAccess::MakeComponent(o->sub->mesh, o->sub->componentClass,
                                             o->sub->indices[static_cast<size_t>(index)]));
    return CStatus::OK;
  }
  return CStatus::Fail;
}

}  // namespace XSI
