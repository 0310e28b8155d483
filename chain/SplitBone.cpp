// The hand-over of the old chain's roles: references, children, envelopes,
// and last the names, once the old chain is gone; or, when any of it fails,
// the undo of all of it.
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

// Deletes the branch of the new upper root (which holds the lower chain),
// trying a second time if the host refuses. True when it is gone.
bool DeleteNewChains(Application& application, const X3DObject& newUpperRoot) {
  if (!newUpperRoot.IsValid()) return true;
  const CString line = ScriptLine(kDeleteObj, CString(kBranchMarker) + newUpperRoot.GetFullName());
  if (RunScriptLine(application, line).GetCode() == CStatus::OK) return true;
  return RunScriptLine(application, line).GetCode() == CStatus::OK;
}

// Puts each moved child back under the old element it came from (AddChild
// keeps its global pose), in the order they were moved, trying each a second
// time if the host refuses. Appends to left every child that stays away.
bool MoveChildrenBack(const std::vector<MovedChild>& moved, CString& left) {
  bool all = true;
  for (const MovedChild& m : moved) {
    X3DObject child(m.first);
    if (!child.IsValid() || child.GetParent() == m.second) continue;
    CRefArray list;
    list.Add(m.first);
    X3DObject oldParent(m.second);
    if (!oldParent.AddChild(list).Succeeded() && !oldParent.AddChild(list).Succeeded()) {
      left += (left.IsEmpty() ? CString() : CString(L"; ")) + Quoted(child.GetFullName()) +
              CString(L" stays under ") + Quoted(SIObject(child.GetParent()).GetFullName());
      all = false;
    }
  }
  return all;
}

}  // namespace

bool IsSplittableBone(const CRef& object) {
  X3DObject candidate(object);
  if (!candidate.IsValid() || !candidate.IsA(siChainBoneID)) return false;
  ChainBone bone(object);
  return bone.GetIndex() < bone.GetRoot().GetBones().GetCount();
}

SplitOutcome SplitBone(Application& application, const CRef& object,
                       const std::vector<CRefArray*>& references,
                       const EnvelopeHandOver& envelopes) {
  X3DObject candidate(object);
  if (!candidate.IsValid() || !candidate.IsA(siChainBoneID)) return SplitOutcome::NotSplit;

  ChainBone bone(object);
  ChainRoot root = bone.GetRoot();
  CRefArray bones = root.GetBones();
  const LONG count = bones.GetCount();
  const LONG k = bone.GetIndex();
  if (!(k < count)) return SplitOutcome::NotSplit;  // the last bone is never split

  const CString head =
      CString(L"could not split the chain at bone ") + Quoted(bone.GetFullName()) + CString(L": ");
  CString refused;
  if (envelopes.check && !envelopes.check(root, refused)) {
    LogModuleError(application, head + refused + CString(L"; the chain is left as it was."));
    return SplitOutcome::Failed;
  }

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
    const CString built = newUpperRoot.IsValid() ? newUpperRoot.GetFullName() : CString();
    const CString cause = CString(L"the host did not build every new chain element; ");
    if (DeleteNewChains(application, newUpperRoot)) {
      LogModuleError(application, head + cause + CString(L"the chain is left as it was."));
    } else {
      LogModuleError(application, head + cause +
                                      CString(L"the old chain is untouched, but the partly built "
                                              L"chain ") +
                                      Quoted(built) +
                                      CString(L" could not be deleted and stays beside it."));
    }
    return SplitOutcome::Failed;
  }

  CRefArray oldElements = upperOld;
  oldElements += lowerOld;
  CRefArray newElements = upperNew;
  newElements += lowerNew;
  CRefArray extraDeformers;
  extraDeformers.Add(newUpperEffector);
  extraDeformers.Add(newLowerRoot);

  // Kept for the undo: the lists before their rewrite, and every child asked
  // to move with the element it came from.
  std::vector<CRefArray> savedReferences;
  for (const CRefArray* list : references) savedReferences.push_back(*list);
  std::vector<MovedChild> moved;

  ReplaceReferences(references, newElements, oldElements);
  MoveChildren(newElements, oldElements, &moved);

  CString cause;
  bool rebindRan = false;
  CRef stranded = FindStrandedObject(root);
  if (stranded.IsValid()) {
    cause = Quoted(SIObject(stranded).GetFullName()) +
            CString(L" could not be moved to the new chains");
  } else {
    rebindRan = true;
    if (envelopes.rebind(root, newElements, oldElements, extraDeformers, cause)) cause = CString();
  }

  if (cause.IsEmpty()) {
    CStringArray oldNames(oldElements.GetCount());
    for (LONG i = 0; i < oldElements.GetCount(); ++i) {
      oldNames[i] = SIObject(oldElements[i]).GetName();
    }
    const CString oldRootName = SIObject(oldElements[0]).GetFullName();
    CScriptErrorDescriptor deleted =
        RunScriptLine(application, ScriptLine(kDeleteObj, CString(kBranchMarker) + oldRootName));
    if (deleted.GetCode() == CStatus::OK) {
      envelopes.commit();
      for (LONG i = 0; i < newElements.GetCount(); ++i) {
        SIObject(newElements[i]).PutName(oldNames[i]);
      }
      return SplitOutcome::Split;
    }
    cause = CString(L"the old chain ") + Quoted(oldRootName) + CString(L" could not be deleted (") +
            deleted.GetDescription() + CString(L")");
  }

  // The undo, in reverse order of the hand-over. The new chains go only when
  // nothing of the scene is left on them.
  CString left;
  bool whole = true;
  if (rebindRan) {
    CString held;
    if (!envelopes.revert(held)) {
      left += held;
      whole = false;
    }
  }
  if (!MoveChildrenBack(moved, left)) whole = false;
  for (size_t i = 0; i < references.size(); ++i) *references[i] = savedReferences[i];
  const CString built = newUpperRoot.GetFullName();
  if (!whole) {
    left += CString(L"; the new chains ") + Quoted(built) + CString(L" are kept for them");
  } else if (!DeleteNewChains(application, newUpperRoot)) {
    left = CString(L"the new chains ") + Quoted(built) + CString(L" could not be deleted");
    whole = false;
  }
  if (whole) {
    LogModuleError(application, head + cause + CString(L"; the chain is left as it was."));
  } else {
    LogModuleError(application,
                   head + cause + CString(L"; the undo is incomplete: ") + left + CString(L"."));
  }
  return SplitOutcome::Failed;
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

void MoveChildren(const CRefArray& newElements, const CRefArray& oldElements,
                  std::vector<MovedChild>* asked) {
  for (LONG i = 0; i < oldElements.GetCount(); ++i) {
    CRefArray children = X3DObject(oldElements[i]).GetChildren();
    X3DObject(newElements[i]).AddChild(children);
    if (!asked) continue;
    for (LONG c = 0; c < children.GetCount(); ++c) asked->emplace_back(children[c], oldElements[i]);
  }
}

}  // namespace orvane
