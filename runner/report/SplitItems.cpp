/*
 * Works in two steps around the run of the command. DescribeSelection notes what each selected
 * item is while the chains are still whole, and FindOutcomes later looks the same items up by full
 * name and compares. The items vector carries everything between the two, so its order and its
 * kinds must stay as the first step left them.
 */
#include "runner/report/SplitItems.h"

#include <set>

#include "control/Host.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

namespace {

ItemOutcome Describe(const XSI::CRef& ref, const std::string& selectedAs) {
  ItemOutcome item;
  item.name = host::FullName(ref);
  item.selectedAs = selectedAs;
  const std::string type = host::TypeOf(ref);
  if (host::IsChainElement(ref)) item.chain = host::FullName(host::ChainRootOf(ref));
  if (type == kBoneType) {
    // In a chain of B1, B2 and B3, only B3 is a lastBone; the only bone of a chain is one too.
    item.kind = host::Bones(host::ChainRootOf(ref)).back() == ref ? "lastBone" : "bone";
  } else if (type == kEffectorType) {
    item.kind = "effector";
  } else if (type == kMeshType) {
    item.kind = "mesh";
  } else if (type == kModelType) {
    item.kind = "model";
  } else {
    item.kind = type;  // "root", "null"
  }
  return item;
}

// The chain root hanging under effector, if any.
XSI::CRef FollowingChain(const XSI::CRef& effector) {
  // The first chain root among the children wins; without one the empty reference is returned,
  // which callers test with Exists.
  for (const XSI::CRef& child : host::Children(effector)) {
    if (host::TypeOf(child) == kChainRootType) return child;
  }
  return XSI::CRef();
}

}  // namespace

std::vector<ItemOutcome> DescribeSelection(const SelectionRecord& selection) {
  std::vector<ItemOutcome> items;
  for (const SelectionItemRecord& record : selection.items) {
    XSI::CRef ref = host::Find(record.name);
    // A name the host does not find is left out, so there can be fewer items than selection
    // records.
    if (!host::Exists(ref)) continue;
    const std::string as = record.vertices ? "points" : record.branch ? "branch" : "object";
    items.push_back(Describe(ref, as));
    if (!record.branch) continue;
    // The bones go directly behind their branch item; FindOutcomes relies on this unbroken run to
    // count them.
    for (const XSI::CRef& below : host::Descendants(ref)) {
      if (host::TypeOf(below) == kBoneType) items.push_back(Describe(below, "inBranch"));
    }
  }
  return items;
}

size_t FindOutcomes(std::vector<ItemOutcome>& items) {
  // A set of names, so a bone selected both by itself and through a branch counts as one split.
  std::set<std::string> split;
  for (ItemOutcome& item : items) {
    if (item.kind == "lastBone") {
      item.text = "not split, it is the last bone of its chain";
    } else if (item.kind == "effector") {
      item.text = "not split, it is an effector";
    } else if (item.kind == "root") {
      item.text = "not split, it is a chain root, not a bone";
    } else if (item.kind != "bone") {
      item.text = "not split, it is not a bone";
    } else {
      XSI::CRef bone = host::Find(item.name);
      XSI::CRef root =
          host::Exists(bone) && host::IsChainElement(bone) ? host::ChainRootOf(bone) : XSI::CRef();
      // The kind says the bone was not last before the run, so being last now means its chain was
      // cut there. If R held B1, B2 and B3 and now ends at B1, with root1 under its effector, B1
      // was split into R and root1.
      XSI::CRef lower = host::Exists(root) && host::Bones(root).back() == bone
                            ? FollowingChain(host::Effector(root))
                            : XSI::CRef();
      if (host::Exists(lower)) {
        item.split = true;
        item.upper = host::FullName(root);
        item.lower = host::FullName(lower);
        item.text =
            "split (chain " + item.chain + " into " + item.upper + " and " + item.lower + ")";
        split.insert(item.name);
      } else {
        item.text = host::Exists(bone) ? "not split (the command left its chain whole)"
                                       : "not split, it is gone after the run";
      }
    }
    if (item.selectedAs == "points") item.text = "(its points) " + item.text;
  }
  // A branch says what happened to it and to the bones below it, which
  // follow it in items.
  for (size_t i = 0; i < items.size(); ++i) {
    // This needs a second pass, as the bones' split flags are set after their branch item's turn
    // in the first. A branch over B1, B2 and B3 with B1 and B2 split reads "2 of the 3 bones below
    // it split", since the last bone counts as below too.
    if (items[i].selectedAs != "branch") continue;
    size_t below = 0, splitBelow = 0;
    for (size_t j = i + 1; j < items.size() && items[j].selectedAs == "inBranch"; ++j) {
      ++below;
      splitBelow += items[j].split ? 1 : 0;
    }
    const std::string bones = std::to_string(below) + (below == 1 ? " bone" : " bones");
    std::string what = splitBelow == below
                           ? "the " + bones + " below it split"
                           : std::to_string(splitBelow) + " of the " + bones + " below it split";
    // With no bones, splitBelow == below held as 0 == 0, so the sentence chosen above is replaced.
    if (below == 0) what = "no bone below it";
    if (below > 0 && splitBelow == 0) what = "none of the bones below it split";
    items[i].text = "(branch) " + what + "; itself " + items[i].text;
  }
  return split.size();
}

}  // namespace orvane::runner
