// The report's clip check: for each clip, the deformed points of every
// enveloped mesh before and after the split at every key time and at a
// fixed number of times between keys, as plain figures.
#pragma once

#include <string>
#include <vector>

#include "runner/record/ClipRekey.h"

namespace orvane::runner {

// The times between the first and the last key of a clip that the check
// adds to its key times.
inline constexpr size_t kClipTimesBetweenKeys = 100;

// One enveloped mesh as clips deform it: its points, the node of the mesh
// and of each deformer of its first envelope (the one the host deforms
// it by), their bind poses and the weights.
struct ClipMesh {
  std::string name;                     // full name
  int node = -1;                        // in ClipScene::nodes
  std::vector<Eigen::Vector3d> points;  // in the mesh's own space
  std::vector<int> deformers;           // nodes
  std::vector<PoseValue> binds;         // each deformer's bind pose
  PoseValue meshBind = PoseValue::Identity();
  std::vector<double> weights;  // points x deformers, element-major, percentages
};

// A scene as clips animate it.
struct ClipScene {
  std::vector<MotionNode> nodes;  // HostMotionNodes()
  std::vector<ClipMesh> meshes;
};

// The host's current scene as clips animate it; without meshes, its nodes
// alone. Not constant time: it walks the whole scene.
ClipScene CaptureClipScene(bool meshes = true);

// The mesh points of mesh deformed as clip poses the scene at time t
// (linear blend skinning, as the host deforms a mesh; a mesh without an
// envelope goes by its own node).
std::vector<Eigen::Vector3d> DeformAt(const ClipScene& scene, const ClipMesh& mesh,
                                      const ClipRecord& clip, const NodeChannels& on, double t);

// What the check found for one clip.
struct ClipCheckResult {
  std::string clip;
  double duration = 0.0;
  size_t channels = 0, keys = 0;  // of the clip before the split
  size_t times = 0;               // the times checked
  double largestMove = 0.0;       // of any deformed point, before against after
  double limit = 0.0;             // of the mesh where it moved most (tolerance x its size)
  std::string mesh;               // where the largest move is; "" when nothing moved
  size_t point = 0;
  double time = 0.0;
  bool passed = true;  // no point of any mesh moved by more than its limit
  // The targets whose channels the re-keying sampled, with their stray.
  std::vector<BakedTarget> baked;
};

// Checks each clip of beforeClips on before against the clip of the same
// name in afterClips on after: at CheckTimes(clip, between), the deformed
// points of each mesh of before and of the mesh of the same full name in
// after; a point may move by tolerance times its mesh's size (the diagonal
// of its deformed points' box at the clip's first time) at most. Linear in
// the clips' times times the scene's nodes and weights.
std::vector<ClipCheckResult> CheckClips(const ClipScene& before,
                                        const std::vector<ClipRecord>& beforeClips,
                                        const ClipScene& after, const RekeyedClips& afterClips,
                                        double tolerance, size_t between = kClipTimesBetweenKeys);

struct Finding;      // ReportResult.h
enum class Verdict;  // ReportResult.h

// The verdict of a clip's figure: Pass when no point moved past its limit;
// past it, Note when the clip holds sampled targets (whose stray between
// keys the move may be) and Fail when it holds none. Constant time.
Verdict ClipVerdict(const ClipCheckResult& result);

// The report's lines of the check: one per clip ("Clip \"Walk\" (1.5 s,
// 12 channels, 268 keys): deformed points at 368 times: largest move 0
// (limit ...)"), then a NOTE when the clip holds sampled targets (with the
// largest stray), and where points moved by more than the limit a FAIL
// naming the mesh, point and time (a NOTE when the clip holds sampled
// targets, whose stray it shows).
std::vector<Finding> ClipFindings(const std::vector<ClipCheckResult>& results);

}  // namespace orvane::runner
