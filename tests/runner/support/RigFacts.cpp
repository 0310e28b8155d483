/*
 * Collects comparable facts about the rig in the host's scene and checks two such collections
 * against each other. ReadRigFacts takes the deformed points twice, before and after the reset to
 * the bind pose, and reduces weights and hierarchy to names and ratios that survive a round trip.
 * ExpectSameRig compares hierarchy and weights, then hands the rest points to ExpectSamePoints.
 * Both pair up points through Matching, so a mesh that came back with fewer points can still be
 * compared.
 */
#include "tests/runner/support/RigFacts.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <set>

#include "control/Host.h"

namespace orvane::runner {

RigFacts ReadRigFacts() {
  RigFacts facts;
  std::set<std::string> weighted;
  std::vector<XSI::CRef> meshes;
  // This pass has to come before ResetActor, which changes the pose that posed records.
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(ref) == "polymsh" && !host::Envelopes(ref).empty()) {
      facts.posed[host::Name(ref)] = host::DeformedPoints(ref);
    }
  }
  host::RunScript("ResetActor");
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(ref) != "polymsh" || host::Envelopes(ref).empty()) continue;
    meshes.push_back(ref);
    const XSI::CRef envelope = host::Envelopes(ref)[0];
    const std::vector<XSI::CRef> deformers = host::Deformers(envelope);
    const std::vector<double> w = host::Weights(envelope);
    const size_t count = deformers.size();
    const std::string name = host::Name(ref);
    const std::vector<Eigen::Vector3d> points = host::DeformedPoints(ref);
    Eigen::AlignedBox3d box;
    for (const Eigen::Vector3d& p : points) box.extend(p);
    facts.points[name] = points;
    facts.size[name] = box.diagonal().norm();
    auto& rows = facts.weights[name];
    for (size_t p = 0; p < points.size(); ++p) {
      double total = 0.0;
      // Weights lie point by point, one per deformer: with 3 deformers, point 2's weight for
      // deformer 1 is w[7]. Dividing by the point's total makes rigs of different weight scales
      // comparable, so 30 and 10 become 0.75 and 0.25.
      for (size_t d = 0; d < count; ++d) total += w[p * count + d];
      std::map<std::string, double> row;
      for (size_t d = 0; d < count; ++d) {
        // Zero weights get no entry, so a point without weights gives an empty row and nothing is
        // divided by its total of 0.
        if (w[p * count + d] > 0.0) {
          row[host::Name(deformers[d])] = w[p * count + d] / total;
          // Full names identify the objects during the walk below; the facts themselves hold short
          // names.
          weighted.insert(host::FullName(deformers[d]));
        }
      }
      rows.push_back(row);
    }
  }
  // An effector follows its chain's last bone, whatever its parent.
  auto up = [](const XSI::CRef& ref) {
    if (host::IsChainElement(ref) && host::Effector(host::ChainRootOf(ref)) == ref) {
      return host::Bones(host::ChainRootOf(ref)).back();
    }
    return host::Parent(ref);
  };
  for (const std::string& full : weighted) {
    XSI::CRef at = up(host::Find(full));
    // Climbs past unweighted objects until a weighted one, the scene root or no object is reached.
    // If Hip and Knee are weighted and a null between them is not, Knee's parent is Hip.
    while (host::Exists(at) && !weighted.count(host::FullName(at)) && !(at == host::SceneRoot())) {
      at = up(at);
    }
    const bool found = host::Exists(at) && weighted.count(host::FullName(at));
    facts.parents[host::Name(host::Find(full))] = found ? host::Name(at) : "";
  }
  return facts;
}

namespace {

// For each point of a, the point of b at its place: the same index when the
// counts agree, else the nearest (a glTF writer joins a file's face corners
// that agree in everything into one vertex).
std::vector<size_t> Matching(const std::vector<Eigen::Vector3d>& a,
                             const std::vector<Eigen::Vector3d>& b) {
  std::vector<size_t> match(a.size());
  for (size_t p = 0; p < a.size(); ++p) {
    if (a.size() == b.size()) {
      match[p] = p;
      continue;
    }
    // Tries every point of b; the strict comparison keeps the lowest index when two are equally
    // near.
    double best = INFINITY;
    for (size_t q = 0; q < b.size(); ++q) {
      const double d = (a[p] - b[q]).norm();
      if (d < best) best = d, match[p] = q;
    }
  }
  return match;
}

// Returns an empty list when either side has no points under this mesh name; the caller's size
// check then stops before indexing with it.
std::vector<size_t> MatchingOf(const std::string& mesh, const RigFacts& source,
                               const RigFacts& again) {
  auto a = source.points.find(mesh), b = again.points.find(mesh);
  if (a == source.points.end() || b == again.points.end()) return {};
  return Matching(a->second, b->second);
}

}  // namespace

// The ASSERT checks return from this function at once, which guards the indexing after them and
// also skips the point comparison; the EXPECT checks record a failure and go on.
void ExpectSameRig(const RigFacts& source, const RigFacts& again) {
  EXPECT_EQ(source.parents, again.parents);
  for (const auto& [mesh, rows] : source.weights) {
    auto it = again.weights.find(mesh);
    ASSERT_NE(it, again.weights.end()) << mesh;
    ASSERT_LE(it->second.size(), rows.size()) << mesh;
    const std::vector<size_t> match = MatchingOf(mesh, source, again);
    ASSERT_EQ(match.size(), rows.size()) << mesh;
    for (size_t p = 0; p < rows.size(); ++p) {
      const std::map<std::string, double>& row = it->second[match[p]];
      // Equal row sizes, together with finding each source joint below, prove that both rows name
      // the same joints.
      ASSERT_EQ(rows[p].size(), row.size()) << mesh << " point " << p;
      for (const auto& [joint, w] : rows[p]) {
        auto at = row.find(joint);
        ASSERT_NE(at, row.end()) << mesh << " point " << p << " lost " << joint;
        EXPECT_NEAR(w, at->second, 1e-7) << mesh << " point " << p << " " << joint;
      }
    }
  }
  ExpectSamePoints(source.points, again.points, source.size);
}

void ExpectSamePoints(const std::map<std::string, std::vector<Eigen::Vector3d>>& source,
                      const std::map<std::string, std::vector<Eigen::Vector3d>>& again,
                      const std::map<std::string, double>& size) {
  EXPECT_EQ(source.size(), again.size());
  for (const auto& [mesh, a] : source) {
    auto it = again.find(mesh);
    ASSERT_NE(it, again.end()) << mesh;
    const std::vector<Eigen::Vector3d>& b = it->second;
    ASSERT_LE(b.size(), a.size()) << mesh;
    const std::vector<size_t> match = Matching(a, b);
    double largest = 0.0;
    for (size_t p = 0; p < a.size(); ++p) largest = std::max(largest, (a[p] - b[match[p]]).norm());
    // The tolerance scales with the mesh: a diagonal of 20 allows a largest distance of 2e-5. A
    // mesh without an entry in size makes at() throw.
    EXPECT_LE(largest, 1e-6 * size.at(mesh)) << mesh;
  }
}

}  // namespace orvane::runner
