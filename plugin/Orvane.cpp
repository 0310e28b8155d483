// The module's four exports: registration, unloading, command definition and
// command execution. No exception crosses into the host: each entry runs its
// work through one guard that catches everything, logs it and returns a
// failing status.
#include <exception>
#include <string>

#include "binding/HostSdk.h"
#include "binding/ModuleLog.h"
#include "job/SelectionGathering.h"
#include "job/SplitJob.h"
#include "plugin/Registration.h"

#ifdef _WIN32
#include <windows.h>
#define ORVANE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace XSI;

namespace {

CStatus ReportException(const char* entry, const char* what) {
  const std::string message = std::string(entry) + " failed: " + what;
  const std::wstring wide(message.begin(), message.end());
  Application application;
  orvane::LogModuleError(application, CString(wide.c_str()));
  return CStatus::Fail;
}

// Runs body, the work of the export named entry, and returns its status; an
// exception it throws is logged as "Orvane: <entry> failed: <what>" and
// gives a failing status instead, so that none reaches the host.
template <typename Body>
CStatus Guarded(const char* entry, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return ReportException(entry, e.what());
  } catch (...) {
    return ReportException(entry, "unknown exception");
  }
}

}  // namespace

#ifdef _WIN32
// Loading the module does nothing of its own; per-thread notifications are
// not wanted.
BOOL APIENTRY DllMain(HMODULE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}
#endif

ORVANE_EXPORT CStatus XSILoadPlugin(PluginRegistrar& registrar) {
  return Guarded("XSILoadPlugin", [&]() -> CStatus {
    const auto& r = orvane::kRegistration;
    registrar.PutAuthor(r.author);
    registrar.PutName(r.name);
    registrar.PutEmail(r.email);
    registrar.PutURL(r.url);
    registrar.PutVersion(r.versionMajor, r.versionMinor);
    registrar.RegisterCommand(r.command, r.scriptName);
    return CStatus::OK;
  });
}

ORVANE_EXPORT CStatus XSIUnloadPlugin(const PluginRegistrar&) { return CStatus::OK; }

ORVANE_EXPORT CStatus Orvane_Init(CRef& context) {
  return Guarded("Orvane_Init", [&]() -> CStatus {
    Context ctxt(context);
    Command command(ctxt.GetSource());
    const auto& d = orvane::kCommandDefinition;
    command.PutDescription(d.description);
    command.PutTooltip(d.tooltip);
    command.SetFlag(d.flag, d.flagValue);
    return CStatus::OK;
  });
}

// Gathers the selected objects and runs one split job on them. Fails when a
// split of the run had to be abandoned or its old chain could not go.
ORVANE_EXPORT CStatus Orvane_Execute(CRef&) {
  return Guarded("Orvane_Execute", [&]() -> CStatus {
    CRefArray objects;
    orvane::CollectSelectedObjects(objects);
    bool failed = false;
    {
      orvane::SplitJob job;
      job.Run(objects);
      failed = job.splitFailed;
    }
    return failed ? CStatus::Fail : CStatus::OK;
  });
}
