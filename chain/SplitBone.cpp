// The hand-over of the old chain's roles: references, children, envelopes,
// and last the names, once the old chain is gone.
#include "chain/SplitBone.h"

#include "binding/ModuleLog.h"
#include "binding/ScriptLine.h"
#include "chain/ChainPrimitives.h"
#include "chain/ElementIndex.h"
#include "chain/LowerChain.h"
#include "chain/UpperChain.h"

namespace orvane {

using namespace XSI;

namespace {

bool AllValid(const CRefArray& elements) {
  for (LONG i = 0; i < elements.GetCount(); ++i) {
    if (!elements[i].IsValid()) return false;
  }
  return true;
}

// The first object in the old root's branch that is no element of its chain:
// a child that could not be handed over. Empty when there is none.
CRef FindStrandedObject(const ChainRoot& oldRoot) {
  CRefArray branch = oldRoot.FindChildren(L"", L"", CStringArray(), true);
  for (LONG i = 0; i < branch.GetCount(); ++i) {
    if (!IsElementOfChain(branch[i], oldRoot.GetRef())) return branch[i];
  }
  return CRef();
}

CString Quoted(const CString& name) { return CString(L"\"") + name + CString(L"\""); }

}  // namespace

bool SplitBone(Application& application, const CRef& object,
               const std::vector<CRefArray*>& references, const RebindEnvelopes& rebindEnvelopes) {
  X3DObject candidate(object);
  if (!candidate.IsValid() || !candidate.IsA(siChainBoneID)) return true;

  ChainBone bone(object);
  ChainRoot root = bone.GetRoot();
  CRefArray bones = root.GetBones();
  const LONG count = bones.GetCount();
  const LONG k = bone.GetIndex();
  if (!(k < count)) return true;  // the last bone is never split

  CRefArray upperOld;
  CRefArray lowerOld;
  upperOld.Add(root.GetRef());
  for (LONG i = 0; i < count; ++i) {
    if (i < k) {
      upperOld.Add(bones[i]);
    } else {
      lowerOld.Add(bones[i]);
    }
  }
  lowerOld.Add(root.GetEffector().GetRef());

  X3DObject newUpperRoot;
  CRefArray upperNew;
  CRef newUpperEffector;
  BuildUpperChain(newUpperRoot, upperNew, upperOld, newUpperEffector);
  CRefArray lowerNew;
  CRef newLowerRoot;
  BuildLowerChain(lowerNew, lowerOld, newUpperRoot, newLowerRoot);

  // Nothing is handed over unless the host built every new element: the
  // children and envelopes could not all move, and the old chain's deletion
  // would take the rest with it. What was built goes; the old chain stays.
  if (!AllValid(upperNew) || !AllValid(lowerNew) || !newUpperEffector.IsValid() ||
      !newLowerRoot.IsValid()) {
    if (newUpperRoot.IsValid()) {
      RunScriptLine(application,
                    ScriptLine(kDeleteObj, CString(kBranchMarker) + newUpperRoot.GetFullName()));
    }
    LogModuleError(
        application,
        CString(L"could not split the chain at bone ") + Quoted(bone.GetFullName()) +
            CString(L": the host did not create every new chain element; the chain is left "
                    L"as it was."));
    return false;
  }

  CRefArray oldElements = upperOld;
  oldElements += lowerOld;
  CRefArray newElements = upperNew;
  newElements += lowerNew;
  CRefArray extraDeformers;
  extraDeformers.Add(newUpperEffector);
  extraDeformers.Add(newLowerRoot);

  ReplaceReferences(references, newElements, oldElements);
  MoveChildren(newElements, oldElements);
  const bool rebound = rebindEnvelopes(root, newElements, oldElements, extraDeformers);

  CStringArray oldNames(oldElements.GetCount());
  for (LONG i = 0; i < oldElements.GetCount(); ++i) {
    oldNames[i] = SIObject(oldElements[i]).GetName();
  }

  // The old chain goes only when it holds nothing else and no envelope still
  // needs it; otherwise it stays, and the failure is reported.
  const CString oldRootName = SIObject(oldElements[0]).GetFullName();
  bool failed = false;
  CRef stranded = FindStrandedObject(root);
  if (stranded.IsValid()) {
    LogModuleError(application, CString(L"kept the old chain ") + Quoted(oldRootName) +
                                    CString(L": ") + Quoted(SIObject(stranded).GetFullName()) +
                                    CString(L" could not be moved to the new chains."));
    failed = true;
  } else if (!rebound) {
    LogModuleError(application,
                   CString(L"kept the old chain ") + Quoted(oldRootName) +
                       CString(L": an envelope could not be moved to the new chains."));
    failed = true;
  } else {
    CScriptErrorDescriptor deleted =
        RunScriptLine(application, ScriptLine(kDeleteObj, CString(kBranchMarker) + oldRootName));
    if (deleted.GetCode() != CStatus::OK) {
      LogModuleError(application, CString(L"could not delete the old chain ") +
                                      Quoted(oldRootName) + CString(L": ") +
                                      deleted.GetDescription());
      failed = true;
    }
  }

  for (LONG i = 0; i < newElements.GetCount(); ++i) {
    SIObject(newElements[i]).PutName(oldNames[i]);
  }
  return !failed;
}

void ReplaceReferences(const std::vector<CRefArray*>& references, const CRefArray& newElements,
                       const CRefArray& oldElements) {
  const ElementIndex index(oldElements);
  for (CRefArray* list : references) {
    for (LONG i = 0; i < list->GetCount(); ++i) {
      const LONG j = index.Of((*list)[i]);
      if (j >= 0) (*list)[i] = newElements[j];
    }
  }
}

void MoveChildren(const CRefArray& newElements, const CRefArray& oldElements) {
  for (LONG i = 0; i < oldElements.GetCount(); ++i) {
    CRefArray children = X3DObject(oldElements[i]).GetChildren();
    X3DObject(newElements[i]).AddChild(children);
  }
}

}  // namespace orvane
