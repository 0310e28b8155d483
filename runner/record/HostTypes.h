// The host's type names of the objects the runner builds and reads, as
// host::TypeOf gives them: the SDK's object type constants as UTF-8, so that
// the runner compares types through these names and no string literal.
#pragma once

#include "xsi/XsiConstants.h"

namespace orvane::runner {

inline constexpr char kModelType[] = "#model";
inline constexpr char kNullType[] = "null";
inline constexpr char kMeshType[] = "polymsh";
inline constexpr char kChainRootType[] = "root";
inline constexpr char kBoneType[] = "bone";
inline constexpr char kEffectorType[] = "eff";

// True when the ASCII name a is the SDK's name b.
constexpr bool SameTypeName(const char* a, const wchar_t* b) {
  for (; *a && static_cast<wchar_t>(*a) == *b; ++a, ++b) {
  }
  return *a == 0 && *b == 0;
}

static_assert(SameTypeName(kModelType, XSI::siModelType));
static_assert(SameTypeName(kNullType, XSI::siNullPrimType));
static_assert(SameTypeName(kMeshType, XSI::siPolyMeshType));
static_assert(SameTypeName(kChainRootType, XSI::siChainRootPrimType));
static_assert(SameTypeName(kBoneType, XSI::siChainBonePrimType));
static_assert(SameTypeName(kEffectorType, XSI::siChainEffPrimType));

}  // namespace orvane::runner
