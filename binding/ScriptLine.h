// The host script commands the module runs, and the one helper that builds
// every script line, so that a name in a line can never end its literal.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// Command table: name as the host knows it (language: VBScript).
inline constexpr const wchar_t kScriptLanguage[] = L"VBScript";
inline constexpr const wchar_t kResetActor[] = L"ResetActor";        // no argument
inline constexpr const wchar_t kDeleteObj[] = L"DeleteObj";          // object, "B:" for its branch
inline constexpr const wchar_t kRemoveFlexEnv[] = L"RemoveFlexEnv";  // object whose envelopes go
inline constexpr const wchar_t kBranchMarker[] = L"B:";

// text as a VBScript string literal: enclosed in double quotes, every double
// quote inside doubled.
XSI::CString QuoteVBScript(const XSI::CString& text);

// "command" alone, or "command <argument as a literal>".
XSI::CString ScriptLine(const wchar_t* command);
XSI::CString ScriptLine(const wchar_t* command, const XSI::CString& argument);

// Runs one line in the script language; the host's error descriptor comes
// back for the callers that must know whether the command took effect.
XSI::CScriptErrorDescriptor RunScriptLine(XSI::Application& application, const XSI::CString& line);

}  // namespace orvane
