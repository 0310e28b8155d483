// The naming rules of the stand-in scene: the characters a name may hold,
// the default name of each kind, numbered names, and uniqueness among the
// 3D objects of one model. A change of a naming rule touches Naming.cpp
// alone; the scene asks these functions and the control face passes
// LegalName on to tools that must name things as the host does.
#pragma once

#include <string>
#include <unordered_map>

#include "Classes.h"

namespace host::detail {

// name with '.' (it separates models in full names) and control characters
// (below 0x20, and 0x7f) turned into '_'; every other character is kept.
std::wstring LegalName(const std::wstring& name);

// The name an object of kind takes when it is given "": "root", "bone",
// "eff", "null", "polymsh", "Model", "Envelope"; other kinds their type name.
const wchar_t* DefaultName(Kind kind);

// The name asked for made legal, or the kind's default for "".
std::wstring RequestedName(Kind kind, const std::wstring& requested);

// The names of the 3D objects of one model (the scene root is a model):
// each name is held by one object at most.
class ModelNames {
 public:
  // Gives id the name base, or, when another object holds base, base
  // followed by the smallest free number from 1 ("bone1", "bone2"; a taken
  // "bone1" gives "bone11"). An object asking for its own name keeps it.
  // Returns the name given. A hint per base keeps naming n objects alike at
  // n steps.
  std::wstring Register(Id id, const std::wstring& base);
  // Frees name when id holds it, so that its number can be given again.
  void Release(Id id, const std::wstring& name);
  // The object holding name, or 0.
  Id Find(const std::wstring& name) const;

 private:
  std::unordered_map<std::wstring, Id> holders_;
  std::unordered_map<std::wstring, long> nextNumber_;  // hint: no free number below it
};

}  // namespace host::detail
