/*
 * Builds the module's log text in one place, so that error lines share one prefix and object names
 * one style of quoting.
 */
#include "binding/ModuleLog.h"

namespace orvane {

XSI::CString ModuleLogLine(const XSI::CString& message) {
  return XSI::CString(L"Orvane: ") + message;
}

XSI::CString Quoted(const XSI::CString& name) {
  return XSI::CString(L"\"") + name + XSI::CString(L"\"");
}

void LogModuleError(XSI::Application& application, const XSI::CString& message) {
  application.LogMessage(ModuleLogLine(message), XSI::siErrorMsg);
}

}  // namespace orvane
