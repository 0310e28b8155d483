// The script runner: a small VBScript subset with the host commands the
// module runs. The whole code is parsed before anything runs, so a syntax
// error (an unterminated literal, an unknown command, a wrong number of
// arguments, text after a literal) runs nothing.
//
// Statements are separated by line breaks or by ':' outside a literal. A
// statement is a command name followed by string literals separated by
// commas; a literal is enclosed in double quotes, with "" standing for one
// double quote inside it.
#include <cwctype>
#include <sstream>

#include "Counters.h"
#include "Scene.h"

namespace host::detail {

namespace {

struct Statement {
  std::wstring command;
  std::vector<std::wstring> arguments;
  std::wstring text;
  size_t line = 0;
};

using Runner = std::string (*)(Scene&, const std::vector<std::wstring>&);

std::string RunResetActor(Scene& scene, const std::vector<std::wstring>&) {
  scene.ResetActor();
  return "";
}

std::string RunDeleteObj(Scene& scene, const std::vector<std::wstring>& args) {
  std::wstring name = args[0];
  bool branch = name.compare(0, 2, L"B:") == 0;
  if (branch) name = name.substr(2);
  Id id = scene.FindByFullName(name);
  const Object* o = scene.Get(id);
  if (!o || !Is3D(o->kind) || o->kind == Kind::SceneRoot) {
    return "DeleteObj: no object named \"" + ToUtf8(name) + "\"";
  }
  if (scene.ShouldFail(Operation::DeleteObj)) return "DeleteObj: failed (injected)";
  scene.Journal(
      [&] { return std::string("Delete " + ToUtf8(name) + (branch ? " (branch)" : "")); });
  scene.Delete(id, branch);
  return "";
}

std::string RunRemoveFlexEnv(Scene& scene, const std::vector<std::wstring>& args) {
  HostCallTimer timer;
  Id id = scene.FindByFullName(args[0]);
  const Object* o = scene.Get(id);
  if (!o || !Is3D(o->kind)) return "RemoveFlexEnv: no object named \"" + ToUtf8(args[0]) + "\"";
  if (scene.ShouldFail(Operation::RemoveFlexEnv)) return "RemoveFlexEnv: failed (injected)";
  if (o->mesh) scene.RemoveEnvelopes(id);
  scene.Journal([&] { return std::string("RemoveEnvelopes " + ToUtf8(args[0])); });
  return "";
}

struct CommandSpec {
  const wchar_t* name;  // matched without regard to case, as VBScript does
  size_t arguments;     // exact number of string arguments
  Runner run;
};

const CommandSpec kCommands[] = {
    // name           arguments  runner
    {L"ResetActor", 0, RunResetActor},
    {L"DeleteObj", 1, RunDeleteObj},
    {L"RemoveFlexEnv", 1, RunRemoveFlexEnv},
};

const CommandSpec* FindCommand(const std::wstring& name) {
  for (const CommandSpec& c : kCommands) {
    std::wstring n = c.name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i)
      same = std::towlower(n[i]) == std::towlower(name[i]);
    if (same) return &c;
  }
  return nullptr;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

// Parses the whole code; an empty string when it is sound.
std::string Parse(const std::wstring& code, std::vector<Statement>& out) {
  size_t line = 1;
  size_t i = 0;
  const size_t n = code.size();
  auto where = [&]() { return "line " + std::to_string(line); };
  while (i <= n) {
    while (i < n && IsBlank(code[i])) ++i;
    if (i >= n) break;
    if (code[i] == L'\n') {
      ++line;
      ++i;
      continue;
    }
    if (code[i] == L':') {
      ++i;
      continue;
    }
    size_t start = i;
    if (!(std::iswalpha(code[i]) || code[i] == L'_')) {
      return "syntax error at " + where() + ": a statement starts with a command name";
    }
    while (i < n && (std::iswalnum(code[i]) || code[i] == L'_')) ++i;
    Statement s;
    s.command = code.substr(start, i - start);
    s.line = line;
    const CommandSpec* command = FindCommand(s.command);
    if (!command) return "syntax error at " + where() + ": unknown command " + ToUtf8(s.command);
    while (i < n && IsBlank(code[i])) ++i;
    bool wantArgument = i < n && code[i] != L'\n' && code[i] != L':';
    while (wantArgument) {
      if (code[i] != L'"') return "syntax error at " + where() + ": expected a string literal";
      ++i;
      std::wstring value;
      bool closed = false;
      while (i < n && code[i] != L'\n') {
        if (code[i] == L'"') {
          if (i + 1 < n && code[i + 1] == L'"') {
            value += L'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += code[i++];
      }
      if (!closed) return "syntax error at " + where() + ": unterminated string literal";
      s.arguments.push_back(value);
      while (i < n && IsBlank(code[i])) ++i;
      if (i < n && code[i] == L',') {
        ++i;
        while (i < n && IsBlank(code[i])) ++i;
        wantArgument = true;
        if (i >= n || code[i] == L'\n' || code[i] == L':') {
          return "syntax error at " + where() + ": expected a string literal after ','";
        }
      } else if (i >= n || code[i] == L'\n' || code[i] == L':') {
        wantArgument = false;
      } else {
        return "syntax error at " + where() + ": unexpected text after a string literal";
      }
    }
    if (s.arguments.size() != command->arguments) {
      return "syntax error at " + where() + ": " + ToUtf8(command->name) + " takes " +
             std::to_string(command->arguments) + " argument(s), not " +
             std::to_string(s.arguments.size());
    }
    size_t end = i;  // the statement's text, without the blanks before its separator
    while (end > start && IsBlank(code[end - 1])) --end;
    s.text = code.substr(start, end - start);
    out.push_back(std::move(s));
  }
  return "";
}

}  // namespace

}  // namespace host::detail

namespace XSI {

using host::detail::Current;

CScriptErrorDescriptor Application::ExecuteScriptCode(const CString& code, const CString& language,
                                                      const CString&, const CValue&) {
  auto& scene = Current();
  auto fail = [&](const std::string& description) {
    scene.Journal([&] { return std::string("Script error: " + description); });
    scene.log.push_back({host::detail::FromUtf8("ERROR : " + description), siErrorMsg});
    return CScriptErrorDescriptor(CStatus::Fail, CString(host::detail::FromUtf8(description)));
  };
  if (language != L"VBScript") {
    return fail("unsupported script language \"" + std::string(language.GetAsciiString()) + "\"");
  }
  std::vector<host::detail::Statement> statements;
  std::string error = host::detail::Parse(code.Wide(), statements);
  if (!error.empty()) return fail(error);
  for (const auto& s : statements) {
    scene.Journal([&] { return std::string("Script " + host::detail::ToUtf8(s.text)); });
    error = host::detail::FindCommand(s.command)->run(scene, s.arguments);
    if (!error.empty()) return fail(error);
  }
  return CScriptErrorDescriptor(CStatus::OK, CString());
}

}  // namespace XSI
