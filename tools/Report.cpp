/*
 * Compares two captures of a scene, one from before a split and one from after, and prints the
 * outcome as text. WriteReport prints both trees, then hands each mesh that had an envelope before
 * to CheckMesh, which finds its counterpart by name and returns how many checks failed. Weights
 * must agree exactly, while deformed points get a tolerance scaled by the mesh's size. A NaN is
 * steered towards failure: Larger lets it win and Within refuses it.
 */
#include "tools/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/Tree.h"

namespace orvane::tools {

namespace {

std::string Small(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

std::string Pad(std::string text, size_t width) {
  // Text longer than width is kept whole, so a long name shifts its columns but loses nothing.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string InChain(const std::string& chain) {
  return chain.empty() ? "(no chain)" : "(chain " + chain + ")";
}

// A check passes only with a finite figure within a finite limit: a NaN
// compares false and an overflowing limit would let anything through.
bool Within(double value, double limit) {
  return std::isfinite(value) && std::isfinite(limit) && value <= limit;
}

// The larger of two figures, a NaN winning (std::max would drop it).
double Larger(double a, double b) { return std::isnan(b) || b > a ? b : a; }

double LargestMove(const std::vector<Eigen::Vector3d>& a, const std::vector<Eigen::Vector3d>& b) {
  // Points are paired by index, so lists of different lengths cannot be compared; infinity makes
  // Within fail.
  if (a.size() != b.size()) return INFINITY;
  double largest = 0.0;
  for (size_t p = 0; p < a.size(); ++p) largest = Larger(largest, (a[p] - b[p]).norm());
  return largest;
}

// Returns the number of failed checks.
int CheckMesh(std::ostream& out, const MeshCapture& old, const SceneCapture& after) {
  out << "Envelope of " << old.name << ": " << old.points << " points\n";
  auto it = std::find_if(after.meshes.begin(), after.meshes.end(),
                         [&](const MeshCapture& m) { return m.name == old.name; });
  if (it == after.meshes.end()) {
    out << "  FAIL: the mesh is gone after the split\n";
    return 1;
  }
  const MeshCapture& now = *it;
  // The point counts must agree before the weight loops below, which index both weight arrays with
  // the same p.
  if (now.deformers.empty() || now.points != old.points) {
    out << "  FAIL: the mesh has " << (now.deformers.empty() ? "no envelope" : "other points")
        << " after the split\n";
    return 1;
  }
  int failed = 0;
  const size_t oldCount = old.deformers.size(), newCount = now.deformers.size();
  std::vector<bool> matched(newCount, false);
  // Starts at 5, the length of "(new)", which is padded to the same width further down.
  size_t width = 5, chainWidth = 0;  // of the names, and of the chain labels
  for (const std::string& d : old.deformers) width = std::max(width, d.size());
  for (const std::string& d : now.deformers) width = std::max(width, d.size());
  for (const std::string& c : old.deformerChains)
    chainWidth = std::max(chainWidth, InChain(c).size());
  for (const std::string& c : now.deformerChains)
    chainWidth = std::max(chainWidth, InChain(c).size());
  for (size_t d = 0; d < oldCount; ++d) {
    auto at = std::find(now.deformers.begin(), now.deformers.end(), old.deformers[d]);
    std::string line = "  " + Pad(old.deformers[d], width) + " " +
                       Pad(InChain(old.deformerChains[d]), chainWidth) + " -> ";
    if (at == now.deformers.end()) {
      out << line << "FAIL: no new deformer took its place\n";
      ++failed;
      continue;
    }
    const size_t n = static_cast<size_t>(at - now.deformers.begin());
    matched[n] = true;
    double largest = 0.0;
    for (size_t p = 0; p < old.points; ++p) {
      // Weights lie in rows, one per point, and the row lengths can differ. With 2 old and 3 new
      // deformers, point 4 of deformer 1 is at 4*2+1 = 9 in the old array and 4*3+1 = 13 in the
      // new.
      largest =
          Larger(largest, std::fabs(old.weights[p * oldCount + d] - now.weights[p * newCount + n]));
    }
    line += Pad(now.deformers[n], width) + " " + Pad(InChain(now.deformerChains[n]), chainWidth) +
            " largest weight difference " + Small(largest);
    // A NaN is unequal to 0.0, so it fails here too.
    if (largest != 0.0) {
      // Drops one of the line's two leading spaces, leaving a single space after "FAIL:".
      out << "  FAIL:" << line.substr(1) << "\n";
      ++failed;
    } else {
      out << line << "\n";
    }
  }
  // A deformer without an old counterpart is accepted while all its weights are zero, as it then
  // moves no point.
  for (size_t n = 0; n < newCount; ++n) {
    if (matched[n]) continue;
    double largest = 0.0;
    for (size_t p = 0; p < now.points; ++p)
      largest = Larger(largest, std::fabs(now.weights[p * newCount + n]));
    std::string line = "  " + Pad("(new)", width) + " " + Pad("", chainWidth) + " -> " +
                       Pad(now.deformers[n], width) + " " +
                       Pad(InChain(now.deformerChains[n]), chainWidth) + " largest weight " +
                       Small(largest);
    if (largest != 0.0) {
      out << "  FAIL:" << line.substr(1) << "\n";
      ++failed;
    } else {
      out << line << "\n";
    }
  }
  // A mesh of size 10 may move by 1e-8. The floor keeps the limit above zero for a mesh of size 0,
  // and a NaN size passes through std::max and fails Within.
  const double limit = kMoveTolerance * std::max(old.size, 1e-300);
  struct Move {
    const char* label;
    double value;
  } moves[] = {{"at rest", LargestMove(old.rest, now.rest)},
               {"in the test pose", LargestMove(old.posed, now.posed)}};
  for (const Move& m : moves) {
    bool ok = Within(m.value, limit);
    out << (ok ? "  " : "  FAIL: ") << "deformed points " << m.label << ": largest move "
        << Small(m.value) << " (limit " << Small(limit) << ")\n";
    failed += ok ? 0 : 1;
  }
  return failed;
}

}  // namespace

bool WriteReport(std::ostream& out, const SceneCapture& before, const SceneCapture& after) {
  out << "Before the split:\n" << before.tree << "\nAfter the split:\n" << after.tree << "\n";
  int failed = 0, meshes = 0;
  for (const MeshCapture& m : before.meshes) {
    if (m.deformers.empty()) continue;
    ++meshes;
    failed += CheckMesh(out, m, after);
    out << "\n";
  }
  if (meshes == 0) out << "No enveloped mesh: no weights to check.\n";
  if (failed) {
    out << "FAIL: " << failed << " check" << (failed == 1 ? "" : "s") << " failed.\n";
  } else if (meshes) {
    out << "All checks passed: every weight carried over exactly, no deformed point moved.\n";
  }
  // Also true when no mesh had an envelope, in which case no "All checks passed" line is printed.
  return failed == 0;
}

}  // namespace orvane::tools
