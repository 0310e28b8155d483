// The loader that opens a module the way the host application does:
// XSILoadPlugin with a registrar, <command>_Init with a context whose source
// is the command, <command>_Execute for each run, XSIUnloadPlugin before the
// module is closed.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "ControlFace.h"

namespace host {

using LoadFn = XSI::CStatus (*)(XSI::PluginRegistrar&);
using UnloadFn = XSI::CStatus (*)(const XSI::PluginRegistrar&);
using CallbackFn = XSI::CStatus (*)(XSI::CRef&);

// Entry i of commands and entry i of executes describe the same command. Run relies on this, so
// the two vectors must grow together.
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
  // Clears the handle once the module is closed, so a second call does nothing.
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

// Takes the first parameter of that name; one the plug-in never set reads as an empty string, not
// as an error.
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
  // cmd stays valid across this second Create: the scene holds its objects by pointer, so growing
  // its vector moves none of them.
  Object& ctx = scene.Create(Kind::Context, 0, L"Context");
  // Context::GetSource searches for this exact parameter name.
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
  // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
  // instead of a later call.
  impl_->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!impl_->library) throw Error(path + ": cannot load the module: " + dlerror());
#endif
  // The destructor does not run for a constructor that throws, so the handler below has to close
  // the module itself.
  try {
    auto load = reinterpret_cast<LoadFn>(impl_->Need("XSILoadPlugin"));
    // The result is dropped: this only rejects a module without the export before any of its code
    // runs.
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
      // A command registered as Foo must export both Foo_Init and Foo_Execute; either one missing
      // fails the whole load, before this command's init runs.
      auto init = reinterpret_cast<CallbackFn>(impl_->Need(c.name + "_Init"));
      impl_->executes.push_back(reinterpret_cast<CallbackFn>(impl_->Need(c.name + "_Execute")));
      Id commandId = 0;
      XSI::CRef context = MakeContext(c.name, &commandId);
      init(context);
      // init reached this same object through the context's source, so what it set on the command
      // is now in the object's parameters.
      const Object& cmd = scene.At(commandId);
      c.description = Text(cmd, L"description");
      c.tooltip = Text(cmd, L"tooltip");
      // Command::SetFlag appends a flag and its value as neighbours. With description, flag,
      // flagValue the pair is found at i = 1, and i = 2 ends the loop. Writing the bound as i + 1
      // also keeps an empty list from wrapping below zero.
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

// The registrar is a new object in whichever scene is current now, which may not be the one the
// plug-in loaded into; it carries over only the plug-in's name. Unloading comes before Close
// because the function's code lives in the module.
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

// Each run gets a new Command object and context, so nothing init set on its own Command object is
// present on this one. The name must match exactly, and an unknown one throws.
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
