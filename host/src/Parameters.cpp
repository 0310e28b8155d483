// Parameters: look-up, typed writes, and the IK mute switch of a chain.
#include "Scene.h"

using namespace XSI;

namespace host::detail {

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

}  // namespace host::detail
