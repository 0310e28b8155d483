// Enumerations and named constants of the stand-in SDK face.
//
// Values that the module relies on are fixed here (chain bone 77, vertex 98,
// severity 8 for information, branch flag 1, select modes 1 and 2); the
// others are this stand-in's own choice and only need to be distinct.
#pragma once

namespace XSI {

using LONG = int;
using ULONG = unsigned int;

// Concrete class of a scene object, as CRef::GetClassID reports it.
enum siClassID {
  siUnknownClassID = 0,
  siSIObjectID = 1,
  siProjectItemID = 2,
  siSceneItemID = 3,
  siX3DObjectID = 4,
  siModelID = 5,
  siNullID = 6,
  siPolygonMeshID = 7,
  siChainElementID = 8,
  siChainRootID = 9,
  siChainEffectorID = 10,
  siPropertyID = 11,
  siParameterID = 12,
  siJointID = 13,
  siEnvelopeID = 14,
  siClusterID = 15,
  siSubComponentID = 16,
  siEdgeID = 17,
  siPolygonID = 18,
  siSelectionID = 19,
  siFilterID = 20,
  siApplicationID = 21,
  siPluginRegistrarID = 22,
  siPluginItemID = 23,
  siContextID = 24,
  siCommandID = 25,
  siChainBoneID = 77,
  siVertexID = 98,
};

enum siSeverityType {
  siFatalMsg = 1,
  siErrorMsg = 2,
  siWarningMsg = 4,
  siInfoMsg = 8,
  siVerboseMsg = 16,
};

// Whether an object is taken alone (node) or with its descendants (branch).
enum siBranchFlag {
  siNode = 0,
  siBranch = 1,
};

enum siSelectMode {
  siSelectNode = 1,    // the object alone
  siSelectBranch = 2,  // the object with its branch
};

enum si2DChainAlignType {
  si2DChainAlignNone = 0,
  si2DChainAlignNormal = 1,
  si2DChainAlignPlane = 2,
};

enum siChainBoneType {
  siChainBone2D = 1,
  siChainBone3D = 2,
};

// Call types of CComAPIHandler::Invoke.
enum siDispatchCallType {
  siDispatchMethod = 1,
  siDispatchPropertyGet = 2,
  siDispatchPropertyPut = 4,
};

// Object types, as FindChildren and CRefArray::Filter match them.
inline constexpr const wchar_t siPolyMeshType[] = L"polymsh";
inline constexpr const wchar_t siNullPrimType[] = L"null";
inline constexpr const wchar_t siModelType[] = L"#model";
inline constexpr const wchar_t siChainRootPrimType[] = L"root";
inline constexpr const wchar_t siChainBonePrimType[] = L"bone";
inline constexpr const wchar_t siChainEffPrimType[] = L"eff";

// Families, as FindChildren and CRefArray::Filter match them.
inline constexpr const wchar_t si3DObjectFamily[] = L"3D Objects";
inline constexpr const wchar_t siMeshFamily[] = L"Mesh";
inline constexpr const wchar_t siChainElementFamily[] = L"Chain Elements";
inline constexpr const wchar_t siNullPrimitiveFamily[] = L"Null Primitive";
inline constexpr const wchar_t siModelFamily[] = L"Models";

}  // namespace XSI
