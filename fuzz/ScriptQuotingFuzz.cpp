// Fuzz target for the module's quoting of names in script lines: any name
// the host keeps as given, quoted into a DeleteObj line by the module's
// ScriptLine (in the branch form the module runs) and run by the stand-in's
// script runner, must delete exactly
// the object of that name, and no other of a set of look-alikes (the name
// cut at a quote, with a quote doubled, a suffix, a branch marker...).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "binding/ScriptLine.h"
#include "control/Host.h"

namespace {

[[noreturn]] void Defect(const std::string& what, const std::string& name) {
  std::fprintf(stderr, "defect: %s, for the name of %zu bytes \"%s\"\n", what.c_str(), name.size(),
               name.c_str());
  std::abort();
}

// Names that a badly quoted line could reach instead of name.
std::vector<std::string> LookAlikes(const std::string& name) {
  std::vector<std::string> out = {name + "x", "x" + name, "B:" + name, "x", "y"};
  const size_t quote = name.find('"');
  if (quote != std::string::npos) {
    out.push_back(name.substr(0, quote));
    out.push_back(name.substr(quote + 1));
    std::string doubled;
    for (char c : name) doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
    out.push_back(doubled);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (name.empty() || host::LegalName(name) != name || name == "Scene_Root") return 0;
  host::ResetScene();
  const host::Pose at = host::Pose::Identity();
  XSI::CRef target = host::AddNull(host::SceneRoot(), name, at);
  if (host::Name(target) != name) Defect("the host renamed a name it keeps", name);
  std::vector<std::string> others;
  for (const std::string& other : LookAlikes(name)) {
    if (other.empty() || other == name || host::LegalName(other) != other) continue;
    if (host::Exists(host::Find(other))) continue;
    host::AddNull(host::SceneRoot(), other, at);
    others.push_back(other);
  }
  // As the module deletes: always the branch form. A plain DeleteObj of a
  // name that starts with the branch marker would delete the branch of the
  // rest of it, so the module never runs that form.
  const XSI::CString line = orvane::ScriptLine(
      orvane::kDeleteObj, XSI::CString(orvane::kBranchMarker) + host::FromUtf8(name));
  host::RunScript(host::ToUtf8(line));
  if (host::Exists(host::Find(name))) Defect("the line did not delete the object", name);
  for (const std::string& other : others) {
    if (!host::Exists(host::Find(other))) Defect("the line deleted \"" + other + "\"", name);
  }
  return 0;
}
