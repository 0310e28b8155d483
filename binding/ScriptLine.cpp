/*
 * Turns a command and an optional argument into one line of VBScript and hands it to the host to
 * execute.
 */
#include "binding/ScriptLine.h"

#include <string>

namespace orvane {

XSI::CString QuoteVBScript(const XSI::CString& text) {
  std::wstring out;
  out.reserve(text.Length() + 2);
  out += L'"';
  for (unsigned long i = 0; i < text.Length(); ++i) {
    // Doubling keeps a quote inside the literal: a"b becomes "a""b", and the argument cannot end
    // early.
    if (text[i] == L'"') out += L'"';
    out += text[i];
  }
  out += L'"';
  return XSI::CString(out.c_str());
}

XSI::CString ScriptLine(const wchar_t* command) { return XSI::CString(command); }

XSI::CString ScriptLine(const wchar_t* command, const XSI::CString& argument) {
  XSI::CString line(command);
  line += XSI::CString(L" ");
  line += QuoteVBScript(argument);
  return line;
}

XSI::CScriptErrorDescriptor RunScriptLine(XSI::Application& application, const XSI::CString& line) {
  return application.ExecuteScriptCode(line, kScriptLanguage);
}

}  // namespace orvane
