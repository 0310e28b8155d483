// Legal characters, default names, numbered names and the names of a model.
#include "Naming.h"

#include <cwctype>

namespace host::detail {

namespace {

struct DefaultNameRow {
  Kind kind;
  const wchar_t* name;
};

// Kinds not listed take their type name.
// clang-format off
constexpr DefaultNameRow kDefaultNames[] = {
    // kind                name
    {Kind::Model,          L"Model"},
    {Kind::Null,           L"null"},
    {Kind::PolygonMesh,    L"polymsh"},
    {Kind::ChainRoot,      L"root"},
    {Kind::ChainBone,      L"bone"},
    {Kind::ChainEffector,  L"eff"},
    {Kind::Envelope,       L"Envelope"},
};
// clang-format on

bool IsIllegal(wchar_t c) { return c == L'.' || c < 0x20 || c == 0x7f; }

// base followed by the decimal digits of number.
std::wstring Numbered(const std::wstring& base, long number) {
  return base + std::to_wstring(number);
}

}  // namespace

std::wstring LegalName(const std::wstring& name) {
  std::wstring out = name;
  for (wchar_t& c : out) {
    if (IsIllegal(c)) c = L'_';
  }
  return out;
}

const wchar_t* DefaultName(Kind kind) {
  for (const DefaultNameRow& row : kDefaultNames) {
    if (row.kind == kind) return row.name;
  }
  return TypeName(kind);
}

std::wstring RequestedName(Kind kind, const std::wstring& requested) {
  return requested.empty() ? std::wstring(DefaultName(kind)) : LegalName(requested);
}

std::wstring ModelNames::Register(Id id, const std::wstring& base) {
  auto taken = [&](const std::wstring& n) {
    auto it = holders_.find(n);
    return it != holders_.end() && it->second != id;
  };
  std::wstring name = base;
  if (taken(name)) {
    // The smallest free number, found from a hint so that naming n objects
    // "bone" costs n steps, not n squared.
    long& next = nextNumber_[base];
    if (next < 1) next = 1;
    while (taken(Numbered(base, next))) ++next;
    name = Numbered(base, next);
    ++next;
  }
  holders_[name] = id;
  return name;
}

void ModelNames::Release(Id id, const std::wstring& name) {
  auto it = holders_.find(name);
  if (it != holders_.end() && it->second == id) holders_.erase(it);
  // Every base this name may be a numbered form of gets its hint lowered.
  size_t digits = name.size();
  while (digits > 0 && std::iswdigit(name[digits - 1])) --digits;
  if (digits == name.size() || nextNumber_.empty()) return;
  // One buffer for the bases, grown by a digit at a time; the number is read
  // in place.
  std::wstring base = name.substr(0, digits);
  for (size_t split = digits; split < name.size(); base.push_back(name[split]), ++split) {
    if (name[split] == L'0') continue;  // "bone01" is no numbered form
    if (name.size() - split > 9) continue;
    auto hint = nextNumber_.find(base);
    if (hint == nextNumber_.end()) continue;
    long number = 0;
    for (size_t d = split; d < name.size(); ++d) number = number * 10 + (name[d] - L'0');
    if (number < hint->second) hint->second = number;
  }
}

Id ModelNames::Find(const std::wstring& name) const {
  auto it = holders_.find(name);
  return it == holders_.end() ? 0 : it->second;
}

}  // namespace host::detail
