// The host's type names of the objects the runner builds and reads, as
// host::TypeOf gives them: the SDK's object type constants (siPolyMeshType...)
// as UTF-8, so that the runner compares types through these names and no
// string literal. tests/runner/record/HostTypesTests.cpp holds them to the
// SDK's.
#pragma once

namespace orvane::runner {

inline constexpr char kModelType[] = "#model";
inline constexpr char kNullType[] = "null";
inline constexpr char kMeshType[] = "polymsh";
inline constexpr char kChainRootType[] = "root";
inline constexpr char kBoneType[] = "bone";
inline constexpr char kEffectorType[] = "eff";

}  // namespace orvane::runner
