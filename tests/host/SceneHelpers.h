// Helpers shared by the tests of the stand-in scene: the fixture, names of
// a list of references, families and reference arrays from literals, and
// deletion by script.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace orvane_test {

using XSI::CRefArray;
using XSI::CString;
using XSI::CStringArray;

class SceneTest : public HostTest {};

inline std::vector<std::string> NamesOf(const CRefArray& refs) {
  std::vector<std::string> out;
  for (long i = 0; i < refs.GetCount(); ++i) {
    out.push_back(host::Exists(refs[i]) ? host::Name(refs[i]) : "<invalid>");
  }
  return out;
}

inline std::vector<std::string> NamesOf(const std::vector<CRef>& refs) {
  CRefArray array;
  for (const CRef& r : refs) array.Add(r);
  return NamesOf(array);
}

inline CStringArray Families(std::initializer_list<const wchar_t*> names) {
  CStringArray out;
  for (const wchar_t* n : names) out.Add(n);
  return out;
}

inline CRefArray Array(std::initializer_list<CRef> refs) {
  CRefArray out;
  for (const CRef& r : refs) out.Add(r);
  return out;
}

inline bool Delete(const std::string& name) {
  return host::RunScript("DeleteObj \"" + name + "\"").GetCode().Succeeded();
}

inline std::string NameOf(const XSI::SIObject& object) { return host::ToUtf8(object.GetName()); }

}  // namespace orvane_test
