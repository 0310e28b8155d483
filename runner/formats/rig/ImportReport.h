// What an import did to a rig file to make it a scene: the rules that
// fired, every rename, the weights' totals, the file's units and axes.
#pragma once

#include <string>
#include <vector>

namespace orvane::runner {

// The import rules of docs/rig-import.md, in the order they are listed there.
enum class ImportRule {
  kBindPose,           // bind poses from the bones' offset matrices
  kPosedFile,          // the file's node poses stand away from the bind pose
  kTreeToChains,       // a joint with several children continued one and branched the others
  kNonJointAncestor,   // nodes above or beside the joints became nulls
  kZeroLengthLink,     // a joint at its parent's place was merged into it
  kLoneJoint,          // a joint with no child left became a null
  kBoneOutsideTree,    // a bone named in a mesh but in no node became a null
  kLeafWeights,        // a leaf joint's weights went to its chain's effector
  kRename,             // a name the host cannot hold, or a duplicate, was changed
  kWeightsNormalised,  // point totals other than 1 were scaled to 100
  kUnweightedPoints,   // points without weights went to their nearest deformer
  kSkippedFaces,       // faces of fewer than three points (lines, points) were left out
  kUnitsAndAxes,       // kept as the file has them
  kCarried,            // mesh attributes, materials, images, cameras and lights carried
  kMissingTexture,     // a texture that could not be read: the material kept without it
  kNotCarried,         // what the file holds that the scene does not carry, with counts
  kAnimatedLink,       // a zero-length link the clips move kept as a null of its own
  kClips,              // the file's clips, carried onto the scene, with what was repaired
};

// The rule's short name as the report prints it ("bind pose", ...).
const char* RuleName(ImportRule rule);

// One line of the report: the rule and what it did, with names.
struct ImportEvent {
  ImportRule rule;
  std::string detail;
};

struct ImportReport {
  std::string source;  // the file
  std::string format;  // as assimp names it
  std::vector<ImportEvent> events;
  size_t joints = 0, chains = 0, nulls = 0, meshes = 0, points = 0;
  size_t pointsOff = 0;                          // points whose weights did not sum to 1
  double lowestTotal = 1.0, highestTotal = 1.0;  // of those points' totals
  size_t pointsUnweighted = 0;
  double largestPoseOffset = 0.0;  // how far a joint's node pose stands from its bind pose
};

// Adds an event.
void Note(ImportReport& report, ImportRule rule, std::string detail);

// Every rule, in the order of docs/rig-import.md.
const std::vector<ImportRule>& ImportRulesInOrder();

}  // namespace orvane::runner
