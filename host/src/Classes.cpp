// The class, type name and family of each kind, and the class tree, as
// tables.
#include "Classes.h"

#include <iterator>

namespace host::detail {

using namespace XSI;

namespace {

// One row per kind, read through RowOf by plain indexing with no search, which is why the order of
// the rows matters.
struct KindRow {
  Kind kind;
  siClassID cls;
  const wchar_t* typeName;
  const wchar_t* family;  // besides "3D Objects" for every 3D object; null: none
};

// Rows in the order of Kind, so that a kind is its row's index.
// clang-format off
constexpr KindRow kKinds[] = {
    // kind                  class                typeName              family
    {Kind::SceneRoot,        siModelID,           siModelType,          siModelFamily},
    {Kind::Model,            siModelID,           siModelType,          siModelFamily},
    {Kind::Null,             siNullID,            siNullPrimType,       siNullPrimitiveFamily},
    {Kind::PolygonMesh,      siPolygonMeshID,     siPolyMeshType,       siMeshFamily},
    {Kind::ChainRoot,        siChainRootID,       siChainRootPrimType,  siChainElementFamily},
    {Kind::ChainBone,        siChainBoneID,       siChainBonePrimType,  siChainElementFamily},
    {Kind::ChainEffector,    siChainEffectorID,   siChainEffPrimType,   siChainElementFamily},
    {Kind::Property,         siPropertyID,        L"customparamset",    nullptr},
    {Kind::Joint,            siJointID,           L"joint",             nullptr},
    {Kind::Envelope,         siEnvelopeID,        L"envelop",           nullptr},
    {Kind::Subcomponent,     siSubComponentID,    L"subcomponent",      nullptr},
    {Kind::Selection,        siSelectionID,       L"Selection",         nullptr},
    {Kind::Filter,           siFilterID,          L"Filter",            nullptr},
    {Kind::Application,      siApplicationID,     L"Application",       nullptr},
    {Kind::PluginRegistrar,  siPluginRegistrarID, L"PluginRegistrar",   nullptr},
    {Kind::PluginItem,       siPluginItemID,      L"PluginItem",        nullptr},
    {Kind::Context,          siContextID,         L"Context",           nullptr},
    {Kind::Command,          siCommandID,         L"Command",           nullptr},
};
// clang-format on

constexpr bool RowsFollowKinds() {
  // Evaluated while compiling: each row's kind must equal its position. Swapping Null and
  // PolygonMesh, for example, would put value 3 at index 2 and stop the build before RowOf could
  // return a wrong row.
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(RowsFollowKinds(), "kKinds lists every kind in the order of Kind");

// One step upwards in the class tree. siSIObjectID appears only as a base, which makes it the top.
// A new class needs its own edge here, or ClassIsA will find it related to nothing but itself.
struct ClassEdge {
  siClassID cls;
  siClassID base;
};

// clang-format off
constexpr ClassEdge kClassTree[] = {
    // class                base
    {siProjectItemID,       siSIObjectID},
    {siFilterID,            siSIObjectID},
    {siApplicationID,       siSIObjectID},
    {siPluginRegistrarID,   siSIObjectID},
    {siPluginItemID,        siSIObjectID},
    {siCommandID,           siSIObjectID},
    {siSubComponentID,      siSIObjectID},
    {siSelectionID,         siSIObjectID},
    {siContextID,           siSIObjectID},
    {siSceneItemID,         siProjectItemID},
    {siPropertyID,          siProjectItemID},
    {siJointID,             siProjectItemID},
    {siEnvelopeID,          siProjectItemID},
    {siX3DObjectID,         siSceneItemID},
    {siModelID,             siX3DObjectID},
    {siNullID,              siX3DObjectID},
    {siPolygonMeshID,       siX3DObjectID},
    {siChainElementID,      siX3DObjectID},
    {siChainRootID,         siChainElementID},
    {siChainBoneID,         siChainElementID},
    {siChainEffectorID,     siChainElementID},
};
// clang-format on

const KindRow& RowOf(Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Gives siUnknownClassID both for the top of the tree and for a class without an edge; ClassIsA
// relies on that value to end its walk.
siClassID BaseClass(siClassID cls) {
  for (const ClassEdge& e : kClassTree) {
    if (e.cls == cls) return e.base;
  }
  return siUnknownClassID;
}

}  // namespace

siClassID ClassOf(Kind kind) { return RowOf(kind).cls; }

bool ClassIsA(siClassID cls, siClassID base) {
  // Climbs from cls itself, so a class counts as its own base. siChainBoneID against siX3DObjectID
  // goes bone, siChainElementID, siX3DObjectID and returns true on the third step. The edges must
  // stay free of cycles, or a failed search would not end.
  for (siClassID c = cls; c != siUnknownClassID; c = BaseClass(c)) {
    if (c == base) return true;
  }
  return false;
}

// Follows from the tree, not from a list of kinds: the scene root, models, nulls, meshes and the
// three chain kinds pass, while a Subcomponent hangs directly under siSIObjectID and does not.
bool Is3D(Kind kind) { return ClassIsA(ClassOf(kind), siX3DObjectID); }

bool IsChainElement(Kind kind) { return ClassIsA(ClassOf(kind), siChainElementID); }

const wchar_t* TypeName(Kind kind) { return RowOf(kind).typeName; }

bool InFamily(Kind kind, const std::wstring& family) {
  if (!Is3D(kind)) return false;
  // The shared family is answered here because the table holds just the one family special to each
  // kind.
  if (family == si3DObjectFamily) return true;
  const wchar_t* own = RowOf(kind).family;
  // The null test comes first, since comparing a std::wstring with a null pointer is undefined.
  return own && family == own;
}

bool MatchesFamilies(Kind kind, const XSI::CStringArray& families) {
  bool anyNonEmpty = false;
  for (long i = 0; i < families.GetCount(); ++i) {
    // Empty entries neither match nor restrict. A list of two empty strings therefore matches
    // every kind, whereas one empty string plus siMeshFamily matches only polygon meshes.
    if (families[i].IsEmpty()) continue;
    anyNonEmpty = true;
    if (InFamily(kind, families[i].Wide())) return true;
  }
  return !anyNonEmpty;
}

}  // namespace host::detail
