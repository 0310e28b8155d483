// The registration objects a plug-in fills while it loads: the registrar
// (author, e-mail, URL, version, commands), its plug-in items and the
// commands' description, tooltip and flags, each recorded and journaled.
#include <cstdio>

#include "Scene.h"

namespace XSI {

using host::detail::Current;
using host::detail::Kind;
using host::detail::Object;
using host::detail::RefAccess;

namespace {

// Records a registration value on the object and in the journal.
CStatus Record(const CBase& wrapper, const char* call, const std::wstring& field,
               const CValue& value) {
  // Resolve gives null for an empty or deleted reference; the call then returns InvalidArgument
  // and journals nothing.
  Object* o = host::detail::Resolve(wrapper.GetRef());
  if (!wrapper.IsValid() || !o) return CStatus::InvalidArgument;
  bool found = false;
  for (auto& p : o->params) {
    if (p.name == field) {
      p.value = value;
      found = true;
    }
  }
  // A field set again is overwritten in place above, so repeated calls leave one entry holding the
  // last value.
  if (!found) o->params.push_back({field, value});
  Current().Journal(
      [&] { return std::string(std::string(call) + " " + value.GetAsText().GetAsciiString()); });
  return CStatus::OK;
}

}  // namespace

CStatus PluginRegistrar::PutAuthor(const CString& author) {
  return Record(*this, "PluginRegistrar.PutAuthor", L"author", author);
}
CStatus PluginRegistrar::PutEmail(const CString& email) {
  return Record(*this, "PluginRegistrar.PutEmail", L"email", email);
}
CStatus PluginRegistrar::PutURL(const CString& url) {
  return Record(*this, "PluginRegistrar.PutURL", L"url", url);
}
// Stores the version twice: PutVersion(1, 2) records the text "1.2" for the journal and the
// numbers 1 and 2 as major and minor, which the loader reads back.
CStatus PluginRegistrar::PutVersion(LONG major, LONG minor) {
  CString text(std::to_wstring(major) + L"." + std::to_wstring(minor));
  CStatus s = Record(*this, "PluginRegistrar.PutVersion", L"version", text);
  if (s.Succeeded()) {
    // Record succeeds only when the reference resolves, so the pointer is not null here.
    Object& o = *host::detail::Resolve(ref_);
    o.params.push_back({L"major", CValue(major)});
    o.params.push_back({L"minor", CValue(minor)});
  }
  return s;
}

// Returns an empty PluginItem when the registrar does not resolve. Otherwise the new item's id
// joins the registrar's properties, the list the loader walks, in registration order, to find the
// commands to initialise.
PluginItem PluginRegistrar::RegisterCommand(const CString& name, const CString& scriptName) {
  Object* o = host::detail::Resolve(ref_);
  if (!IsValid() || !o) return PluginItem();
  auto& scene = Current();
  Object& item = scene.Create(Kind::PluginItem, o->id, name.Wide());
  item.params.push_back({L"scriptName", CValue(scriptName)});
  o->properties.push_back(item.id);  // the registrar lists its items
  scene.Journal([&] {
    return std::string("PluginRegistrar.RegisterCommand " + std::string(name.GetAsciiString()) +
                       " " + scriptName.GetAsciiString());
  });
  return PluginItem(RefAccess::Make(item.id));
}

// Gives an empty reference when the context does not resolve or has no source.
CRef Context::GetSource() const {
  Object* o = IsValid() ? host::detail::Resolve(ref_) : nullptr;
  if (!o) return CRef();
  for (const auto& p : o->params) {
    if (p.name == L"source") return static_cast<CRef>(p.value);
  }
  return CRef();
}

CStatus Command::PutDescription(const CString& description) {
  return Record(*this, "Command.PutDescription", L"description", description);
}
CStatus Command::PutTooltip(const CString& tooltip) {
  return Record(*this, "Command.PutTooltip", L"tooltip", tooltip);
}
// Unlike Record, this appends on every call, so a command can carry several flags. The value must
// directly follow its flag, since the loader pairs them by position.
CStatus Command::SetFlag(LONG flag, bool value) {
  Object* o = IsValid() ? host::detail::Resolve(ref_) : nullptr;
  if (!o) return CStatus::InvalidArgument;
  o->params.push_back({L"flag", CValue(flag)});
  o->params.push_back({L"flagValue", CValue(value)});
  char hex[32];
  // The cast makes a negative flag print as its unsigned bit pattern; 16 prints as 0x10.
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(flag));
  Current().Journal([&] {
    return std::string(std::string("Command.SetFlag ") + hex + " " + (value ? "true" : "false"));
  });
  return CStatus::OK;
}

}  // namespace XSI
