/*
 * Collects an import's events and gives each rule its printed name. kRules is the one table behind
 * both RuleName and ImportRulesInOrder, while Note only appends to the report.
 */
#include "runner/formats/rig/ImportReport.h"

namespace orvane::runner {

namespace {

// clang-format off
struct RuleRow { ImportRule rule; const char* name; };
// A new ImportRule needs a row here, at its place in the enum: without one RuleName gives "?" and
// ImportRulesInOrder leaves it out.
constexpr RuleRow kRules[] = {
  // rule                          name in the report
  {ImportRule::kBindPose,          "bind pose"},
  {ImportRule::kPosedFile,         "posed file"},
  {ImportRule::kTreeToChains,      "tree to chains"},
  {ImportRule::kNonJointAncestor,  "non-joint node"},
  {ImportRule::kZeroLengthLink,    "zero-length link"},
  {ImportRule::kLoneJoint,         "lone joint"},
  {ImportRule::kBoneOutsideTree,   "bone outside the tree"},
  {ImportRule::kLeafWeights,       "leaf joint weights"},
  {ImportRule::kRename,            "rename"},
  {ImportRule::kWeightsNormalised, "weights normalised"},
  {ImportRule::kUnweightedPoints,  "points without weights"},
  {ImportRule::kSkippedFaces,      "faces left out"},
  {ImportRule::kUnitsAndAxes,      "units and axes"},
  {ImportRule::kCarried,           "carried"},
  {ImportRule::kMissingTexture,    "missing texture"},
  {ImportRule::kNotCarried,        "not carried"},
  {ImportRule::kAnimatedLink,      "animated zero-length link"},
  {ImportRule::kClips,             "clips"},
};
// clang-format on

}  // namespace

const char* RuleName(ImportRule rule) {
  for (const RuleRow& row : kRules) {
    if (row.rule == rule) return row.name;
  }
  return "?";
}

void Note(ImportReport& report, ImportRule rule, std::string detail) {
  // Events stay in the order of the calls, and a rule may occur many times.
  report.events.push_back(ImportEvent{rule, std::move(detail)});
}

const std::vector<ImportRule>& ImportRulesInOrder() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<ImportRule> rules = [] {
    std::vector<ImportRule> all;
    for (const RuleRow& row : kRules) all.push_back(row.rule);
    return all;
  }();
  return rules;
}

}  // namespace orvane::runner
