// The module's lines in the host log: every error line it writes carries the
// same prefix, built here and nowhere else.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// "Orvane: " followed by message.
XSI::CString ModuleLogLine(const XSI::CString& message);

// name in double quotes, as the module's log lines show object names.
XSI::CString Quoted(const XSI::CString& name);

// Writes ModuleLogLine(message) to the host log as an error.
void LogModuleError(XSI::Application& application, const XSI::CString& message);

}  // namespace orvane
