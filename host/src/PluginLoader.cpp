// Plug-in registration objects and the loader that opens a module the way
// the host application does: XSILoadPlugin with a registrar, <command>_Init
// with a context whose source is the command, <command>_Execute for each
// run, XSIUnloadPlugin before the module is closed.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>

#include "ControlFace.h"

namespace XSI {

using host::detail::Current;
using host::detail::Kind;
using host::detail::Object;
using host::detail::RefAccess;

namespace {

// Records a registration value on the object and in the journal.
CStatus Record(const CBase& wrapper, const char* call, const std::wstring& field,
               const CValue& value) {
  Object* o = host::detail::Resolve(wrapper.GetRef());
  if (!wrapper.IsValid() || !o) return CStatus::InvalidArgument;
  bool found = false;
  for (auto& p : o->params) {
    if (p.name == field) {
      p.value = value;
      found = true;
    }
  }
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
CStatus PluginRegistrar::PutVersion(LONG major, LONG minor) {
  CString text(std::to_wstring(major) + L"." + std::to_wstring(minor));
  CStatus s = Record(*this, "PluginRegistrar.PutVersion", L"version", text);
  if (s.Succeeded()) {
    Object& o = *host::detail::Resolve(ref_);
    o.params.push_back({L"major", CValue(major)});
    o.params.push_back({L"minor", CValue(minor)});
  }
  return s;
}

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
CStatus Command::SetFlag(LONG flag, bool value) {
  Object* o = IsValid() ? host::detail::Resolve(ref_) : nullptr;
  if (!o) return CStatus::InvalidArgument;
  o->params.push_back({L"flag", CValue(flag)});
  o->params.push_back({L"flagValue", CValue(value)});
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(flag));
  Current().Journal([&] {
    return std::string(std::string("Command.SetFlag ") + hex + " " + (value ? "true" : "false"));
  });
  return CStatus::OK;
}

}  // namespace XSI

namespace host {

using LoadFn = XSI::CStatus (*)(XSI::PluginRegistrar&);
using UnloadFn = XSI::CStatus (*)(const XSI::PluginRegistrar&);
using CallbackFn = XSI::CStatus (*)(XSI::CRef&);

struct Plugin::Impl {
  std::string path;
  void* library = nullptr;
  std::string name, author, email, url;
  std::pair<long, long> version{0, 0};
  std::vector<RegisteredCommand> commands;
  std::vector<CallbackFn> executes;

  void* Symbol(const std::string& symbol) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol.c_str()));
#else
    return dlsym(library, symbol.c_str());
#endif
  }
  void* Need(const std::string& symbol) const {
    void* s = Symbol(symbol);
    if (!s) throw Error(path + ": missing export " + symbol);
    return s;
  }
  void Close() {
    if (!library) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
    library = nullptr;
  }
};

namespace {

std::string Text(const Object& o, const wchar_t* field) {
  for (const auto& p : o.params) {
    if (p.name == field) return detail::ToUtf8(static_cast<XSI::CString>(p.value).Wide());
  }
  return "";
}

long Number(const Object& o, const wchar_t* field) {
  for (const auto& p : o.params) {
    if (p.name == field) return static_cast<long>(p.value);
  }
  return 0;
}

// A context whose source is a fresh Command object named after the command.
XSI::CRef MakeContext(const std::string& command, Id* commandId) {
  auto& scene = Current();
  Object& cmd = scene.Create(Kind::Command, 0, detail::FromUtf8(command));
  Object& ctx = scene.Create(Kind::Context, 0, L"Context");
  ctx.params.push_back({L"source", XSI::CValue(RefAccess::Make(cmd.id))});
  if (commandId) *commandId = cmd.id;
  return RefAccess::Make(ctx.id);
}

}  // namespace

Plugin::Plugin(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
#ifdef _WIN32
  impl_->library = LoadLibraryA(path.c_str());
  if (!impl_->library) throw Error(path + ": cannot load the module");
#else
  impl_->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!impl_->library) throw Error(path + ": cannot load the module: " + dlerror());
#endif
  try {
    auto load = reinterpret_cast<LoadFn>(impl_->Need("XSILoadPlugin"));
    impl_->Need("XSIUnloadPlugin");
    auto& scene = Current();
    Object& reg = scene.Create(Kind::PluginRegistrar, 0, L"PluginRegistrar");
    XSI::PluginRegistrar registrar(RefAccess::Make(reg.id));
    XSI::CStatus status = load(registrar);
    if (!status.Succeeded()) throw Error(path + ": XSILoadPlugin failed");
    Object& r = scene.At(reg.id);
    impl_->name = detail::ToUtf8(r.name);
    impl_->author = Text(r, L"author");
    impl_->email = Text(r, L"email");
    impl_->url = Text(r, L"url");
    impl_->version = {Number(r, L"major"), Number(r, L"minor")};
    for (Id item : r.properties) {
      const Object& it = scene.At(item);
      RegisteredCommand c;
      c.name = detail::ToUtf8(it.name);
      c.scriptName = Text(it, L"scriptName");
      auto init = reinterpret_cast<CallbackFn>(impl_->Need(c.name + "_Init"));
      impl_->executes.push_back(reinterpret_cast<CallbackFn>(impl_->Need(c.name + "_Execute")));
      Id commandId = 0;
      XSI::CRef context = MakeContext(c.name, &commandId);
      init(context);
      const Object& cmd = scene.At(commandId);
      c.description = Text(cmd, L"description");
      c.tooltip = Text(cmd, L"tooltip");
      for (size_t i = 0; i + 1 < cmd.params.size(); ++i) {
        if (cmd.params[i].name == L"flag" && cmd.params[i + 1].name == L"flagValue") {
          c.flags.emplace_back(static_cast<long>(cmd.params[i].value),
                               static_cast<bool>(cmd.params[i + 1].value));
        }
      }
      impl_->commands.push_back(c);
    }
  } catch (...) {
    impl_->Close();
    throw;
  }
}

Plugin::~Plugin() {
  if (auto unload = reinterpret_cast<UnloadFn>(impl_->Symbol("XSIUnloadPlugin"))) {
    Object& reg = Current().Create(Kind::PluginRegistrar, 0, detail::FromUtf8(impl_->name));
    unload(XSI::PluginRegistrar(RefAccess::Make(reg.id)));
  }
  impl_->Close();
}

std::string Plugin::name() const { return impl_->name; }
std::string Plugin::author() const { return impl_->author; }
std::string Plugin::email() const { return impl_->email; }
std::string Plugin::url() const { return impl_->url; }
std::pair<long, long> Plugin::version() const { return impl_->version; }
std::vector<RegisteredCommand> Plugin::commands() const { return impl_->commands; }

XSI::CStatus Plugin::Run(const std::string& command) {
  for (size_t i = 0; i < impl_->commands.size(); ++i) {
    if (impl_->commands[i].name == command) {
      XSI::CRef context = MakeContext(command, nullptr);
      return impl_->executes[i](context);
    }
  }
  throw Error(impl_->path + ": no command " + command);
}

}  // namespace host
