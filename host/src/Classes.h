// The kinds of object the stand-in scene holds, and what the SDK face says
// about each: its class id and place in the class tree, its type name and
// its families. One table per question, in Classes.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "xsi/Xsi.h"

namespace host::detail {

using Id = std::uint64_t;

enum class Kind : std::uint8_t {
  SceneRoot,
  Model,
  Null,
  PolygonMesh,
  ChainRoot,
  ChainBone,
  ChainEffector,
  Property,
  Joint,
  Envelope,
  Subcomponent,
  Selection,
  Filter,
  Application,
  PluginRegistrar,
  PluginItem,
  Context,
  Command,
};

XSI::siClassID ClassOf(Kind kind);
// True when cls is base or lies below it in the class tree.
bool ClassIsA(XSI::siClassID cls, XSI::siClassID base);
bool Is3D(Kind kind);
bool IsChainElement(Kind kind);
const wchar_t* TypeName(Kind kind);
bool InFamily(Kind kind, const std::wstring& family);
// True when the object is in any non-empty entry; a list without one
// matches all.
bool MatchesFamilies(Kind kind, const XSI::CStringArray& families);

}  // namespace host::detail
