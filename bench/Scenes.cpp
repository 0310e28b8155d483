/*
 * Builds benchmark scenes, times the command on them and checks what it left behind. A chain comes
 * first, then a tube whose weight columns follow the order of Chain::Deformers(): column 0 is the
 * root, column i the i-th bone. The weights in a MeshInput serve twice, applied to the envelope
 * before the run and usable afterwards as the record that CheckCarriedWeights compares with. The
 * checks report through their return value instead of throwing.
 */
#include "Scenes.h"

#include <algorithm>
#include <cmath>

namespace bench {

host::Plugin& Module() {
  static host::Plugin plugin(ORVANE_MODULE_PATH);
  return plugin;
}

void FreshScene() {
  Module();  // loaded by the first scene, outside any timed span
  host::ResetScene();
  host::EnableJournal(false);
}

Timed RunOrvane() {
  // Fetched before the clock starts, so that a load on the first call stays out of the measured
  // span.
  host::Plugin& plugin = Module();
  const auto start = Clock::now();
  XSI::CStatus status = plugin.Run("Orvane");
  const auto end = Clock::now();
  return {status, std::chrono::duration<double>(end - start).count()};
}

std::vector<XSI::CRef> Chain::Deformers() const {
  std::vector<XSI::CRef> out{root};
  out.insert(out.end(), bones.begin(), bones.end());
  return out;
}

Chain AddChain(const XSI::CRef& parent, int bones, const Eigen::Vector3d& origin) {
  std::vector<Eigen::Vector3d> joints;
  // The loop includes i == bones because n bones need n + 1 joints: 2 bones give offsets (0,
  // -0.2), (1, 0.2) and (2, -0.2) in X and Y.
  for (int i = 0; i <= bones; ++i) {
    joints.push_back(origin + Eigen::Vector3d(i, i % 2 ? 0.2 : -0.2, 0.0));
  }
  Chain chain;
  chain.root = host::AddChain(parent, joints);
  chain.bones = host::Bones(chain.root);
  chain.effector = host::Effector(chain.root);
  return chain;
}

MeshInput MakeTube(long points, int deformers, const Eigen::Vector3d& origin) {
  constexpr long kRing = 16;
  const long rings = points / kRing;
  const int bones = deformers - 1;
  MeshInput mesh;
  mesh.deformers = deformers;
  mesh.points.reserve(static_cast<size_t>(rings * kRing));
  mesh.weights.assign(static_cast<size_t>(rings * kRing * deformers), 0.0);
  for (long r = 0; r < rings; ++r) {
    // Position along the chain in bone lengths, 0 at the first ring and bones at the last; a
    // single ring stays at 0, which avoids a division by zero.
    const double u = rings > 1 ? static_cast<double>(bones) * r / (rings - 1) : 0.0;
    // The bone whose segment holds the ring, its nearer neighbour along the
    // chain (the root stands before the first bone) and the other one.
    const int segment = std::min(static_cast<int>(std::floor(u)), bones - 1);
    const double f = u - segment;
    // Columns are shifted by one for the root. With 4 deformers, u = 1.75 gives segment 1, f =
    // 0.75, c0 = 2, c1 = 3, c2 = 1; the last ring, u = 3, is clamped to segment 2 and gives 3, 2,
    // 1.
    const int c0 = segment + 1;
    const int c1 = (f >= 0.5 && c0 < bones) ? c0 + 1 : c0 - 1;
    // On the last bone there is no column after c0, so c2 steps back two; this needs at least 3
    // deformers, or the index would be negative.
    const int c2 = c1 == c0 + 1 ? c0 - 1 : (c0 < bones ? c0 + 1 : c0 - 2);
    for (long j = 0; j < kRing; ++j) {
      const double angle = 2.0 * M_PI * static_cast<double>(j) / kRing;
      mesh.points.push_back(origin +
                            Eigen::Vector3d(u, 0.5 * std::cos(angle), 0.5 * std::sin(angle)));
      // w1 stays at or below 24 and w2 at or below 2.5, so c0 keeps at least 73.5. For f = 0.25, j
      // = 7, r = 1 the shares are 12, 1.5 and 86.5.
      const double w1 = 40.0 * std::abs(f - 0.5) + static_cast<double>(j % 5);
      const double w2 = static_cast<double>(j % 3) + 0.5 * static_cast<double>(r % 2);
      double* row = &mesh.weights[static_cast<size_t>((r * kRing + j) * deformers)];
      row[c1] += w1;
      row[c2] += w2;
      row[c0] += 100.0 - w1 - w2;
    }
  }
  // With no rings the product would be negative and turn into a huge size_t, hence the guard.
  mesh.polygons.reserve(static_cast<size_t>(rings > 1 ? (rings - 1) * kRing : 0));
  for (long r = 0; r + 1 < rings; ++r) {
    for (long j = 0; j < kRing; ++j) {
      const long a = r * kRing + j;
      // The modulo closes the ring: for r = 0, j = 15 the quad is 15, 0, 16, 31.
      const long b = r * kRing + (j + 1) % kRing;
      mesh.polygons.push_back({a, b, b + kRing, a + kRing});
    }
  }
  return mesh;
}

XSI::CRef AddEnvelopedMesh(const MeshInput& mesh, const std::vector<XSI::CRef>& deformers) {
  XSI::CRef ref = host::AddPolygonMesh(host::SceneRoot(), "", mesh.points, mesh.polygons);
  host::ApplyEnvelope(ref, deformers, mesh.weights);
  return ref;
}

std::string FirstLoggedError() {
  for (const host::LogEntry& entry : host::Log()) {
    if (entry.severity == XSI::siErrorMsg || entry.severity == XSI::siWarningMsg) {
      return entry.message;
    }
  }
  return "";
}

std::string CheckCarriedWeights(const XSI::CRef& mesh, const std::vector<double>& recorded,
                                int recordedDeformers, size_t expected, bool allWeights) {
  std::vector<XSI::CRef> envelopes = host::Envelopes(mesh);
  if (envelopes.size() != 1) return std::to_string(envelopes.size()) + " envelopes, not 1";
  const size_t deformers = host::Deformers(envelopes[0]).size();
  if (deformers != expected) {
    return std::to_string(deformers) + " deformers, not " + std::to_string(expected);
  }
  const std::vector<double> weights = host::Weights(envelopes[0]);
  const size_t old = static_cast<size_t>(recordedDeformers);
  const size_t points = recorded.size() / old;
  if (weights.size() != points * deformers) return "wrong number of weights";
  // 997 shares no factor with the ring size of 16, so the sampled points shift around the ring (0,
  // 5, 10, ...) instead of repeating one position.
  const size_t step = allWeights ? 1 : 997;
  for (size_t p = 0; p < points; p += step) {
    for (size_t d = 0; d < deformers; ++d) {
      const double want = d < old ? recorded[p * old + d] : 0.0;
      // Compared exactly, without a tolerance: a weight that was rescaled or rounded on the way
      // counts as a difference.
      if (weights[p * deformers + d] != want) {
        return "weight of point " + std::to_string(p) + ", deformer " + std::to_string(d) + " is " +
               std::to_string(weights[p * deformers + d]) + ", not " + std::to_string(want);
      }
    }
  }
  return "";
}

long CountSingleBoneChains(const std::string& rootName) {
  XSI::CRef root = host::Find(rootName);
  long count = 0;
  // An empty reference ends the walk, so an empty result from Find gives 0 and not -1.
  while (root != XSI::CRef()) {
    if (!host::IsChainElement(root) || !(host::ChainRootOf(root) == root)) return -1;
    if (host::Bones(root).size() != 1) return -1;
    ++count;
    XSI::CRef next;
    for (const XSI::CRef& child : host::Children(host::Effector(root))) {
      if (host::IsChainElement(child) && host::ChainRootOf(child) == child) next = child;
    }
    root = next;
  }
  return count;
}

}  // namespace bench
