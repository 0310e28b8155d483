// What the command did to each selected item: split, or why not.
#pragma once

#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// One selected item, or a bone below a branch-selected one.
struct ItemOutcome {
  std::string name;        // full name
  std::string selectedAs;  // "object", "branch", "points", or "inBranch" for a bone below a branch
  // "bone", "lastBone", "effector", "root", "null", "mesh", "model"
  std::string kind;
  std::string chain;  // a chain element's chain root before the split
  bool split = false;
  std::string upper, lower;  // after a split: the chains that now end at and follow the bone
  std::string text;          // "split (chain R into R and root1)", "not split, it is an effector"
};

// Reads, in the host's scene before the run, each item of selection (and
// for a branch, every bone below it, depth first) and what it is.
std::vector<ItemOutcome> DescribeSelection(const SelectionRecord& selection);

// Completes the outcomes from the host's scene after the run: a bone that
// is now the last bone of a chain whose effector carries a new chain was
// split. Returns the number of distinct bones split.
size_t FindOutcomes(std::vector<ItemOutcome>& items);

}  // namespace orvane::runner
