/*
 * Builds chains, tubes and skinned arms in the host, bends them, and compares scenes as plain
 * values. CaptureScene copies names, poses, weights and points out of the host, so a snapshot can
 * still be compared after its objects are gone. ScenesEqual takes two snapshots and pairs their
 * entries by index, which makes the order of capture part of what is compared. The journal and log
 * helpers read what the host has recorded since ModuleTest::SetUp cleared it.
 */
#include "Fixtures.h"

#include <cctype>
#include <cmath>

namespace orvane_test {

void ModuleTest::SetUp() {
  HostTest::SetUp();
  plugin = std::make_unique<host::Plugin>(ORVANE_MODULE_PATH);
  host::ClearJournal();
  host::ClearLog();
}

void ModuleTest::TearDown() {
  // The module is unloaded before the base class resets the scene, the reverse of the order in
  // SetUp.
  plugin.reset();
  HostTest::TearDown();
}

::testing::AssertionResult PosesNear(const Pose& expected, const Pose& actual, double tolerance) {
  // The largest difference over all matrix entries counts, so rotation and translation share the
  // one tolerance.
  double worst = (expected.matrix() - actual.matrix()).cwiseAbs().maxCoeff();
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "poses differ by " << worst << " (tolerance " << tolerance << ")\nexpected:\n"
         << expected.matrix() << "\nactual:\n"
         << actual.matrix();
}

::testing::AssertionResult PointsNear(const std::vector<Vector3d>& expected,
                                      const std::vector<Vector3d>& actual, double tolerance) {
  // The loop below indexes both lists by the size of expected, so unequal lengths must end here.
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << expected.size() << " points expected, " << actual.size() << " found";
  }
  double worst = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    double d = (expected[i] - actual[i]).norm();
    // The strict comparison keeps the first of several equally distant points as the one reported.
    if (d > worst) {
      worst = d;
      at = i;
    }
  }
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "point " << at << " moved by " << worst;
}

std::vector<Vector3d> ChainJoints(int bones, const Vector3d& start) {
  // The result has one joint more than there are bones; zero bones give just the start.
  std::vector<Vector3d> joints{start};
  double angle = 0.0;
  for (int b = 0; b < bones; ++b) {
    joints.push_back(joints.back() + 2.0 * Vector3d(std::cos(angle), std::sin(angle), 0.0));
    // The angle grows after the joint is placed, so the first bone lies exactly along X. From the
    // origin, two bones give (0, 0, 0), (2, 0, 0) and about (3.970, 0.347, 0).
    angle += 10.0 * M_PI / 180.0;
  }
  return joints;
}

CRef MakeChain(const CRef& parent, int bones, const Vector3d& start,
               const host::ChainOptions& options) {
  return host::AddChain(parent, ChainJoints(bones, start), options);
}

CRef MakeTube(const CRef& parent, const std::string& name, double x0, double x1, int rings,
              int segments, double radius) {
  std::vector<Vector3d> points;
  std::vector<std::vector<long>> polygons;
  for (int r = 0; r < rings; ++r) {
    // Both ends are included, so rings must be at least 2 for the division. From 0 to 6, 7 rings
    // stand at x = 0, 1, 2 and so on to 6.
    double x = x0 + (x1 - x0) * r / (rings - 1);
    for (int s = 0; s < segments; ++s) {
      double a = 2.0 * M_PI * s / segments;
      points.emplace_back(x, radius * std::cos(a), radius * std::sin(a));
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // Point s of ring r has index r * segments + s, and the modulo closes the ring. With 6
      // segments, the last quad of the first band is 5, 0, 6, 11. The two ends of the tube stay
      // open.
      long a = r * segments + s, b = r * segments + (s + 1) % segments;
      polygons.push_back({a, b, b + segments, a + segments});
    }
  }
  return host::AddPolygonMesh(parent, name, points, polygons);
}

std::vector<double> DistinctWeights(size_t points, size_t deformers) {
  std::vector<double> w(points * deformers);
  for (size_t p = 0; p < points; ++p) {
    double sum = 0.0;
    for (size_t d = 0; d < deformers; ++d) {
      // Irregular, never equal across columns: a misplaced column shows.
      double v = 1.0 + static_cast<double>((p * 7 + d * 13) % 17) + 0.001 * static_cast<double>(d);
      // One row per point, one column per deformer. For point 0 and two deformers the raw values
      // are 1 and 14.001.
      w[p * deformers + d] = v;
      sum += v;
    }
    // Scaling needs the full sum of the row, hence the second pass: 1 and 14.001 become about
    // 6.666 and 93.334.
    for (size_t d = 0; d < deformers; ++d) w[p * deformers + d] *= 100.0 / sum;
  }
  return w;
}

SkinnedArm MakeSkinnedArm(const CRef& parent, const std::string& prefix) {
  SkinnedArm arm;
  host::ChainOptions options;
  // The names run root, bones, effector, and three bone names match the four joints given below.
  options.names = {prefix + "R", prefix + "B1", prefix + "B2", prefix + "B3", prefix + "E"};
  arm.root = host::AddChain(parent, {{0, 0, 0}, {2, 0, 0}, {4, 0.3, 0}, {6, 0.5, 0}}, options);
  arm.bones = host::Bones(arm.root);
  arm.effector = host::Effector(arm.root);
  arm.mesh = MakeTube(parent, prefix + "Skin", 0.0, 6.0, 7);
  // This order sets the weight columns: root, the bones, then the effector. The tube's 7 rings of
  // 6 points and these 5 deformers make 42 x 5 = 210 weights.
  std::vector<CRef> deformers{arm.root};
  deformers.insert(deformers.end(), arm.bones.begin(), arm.bones.end());
  deformers.push_back(arm.effector);
  arm.envelope = host::ApplyEnvelope(
      arm.mesh, deformers, DistinctWeights(host::Points(arm.mesh).size(), deformers.size()));
  return arm;
}

void Bend(const std::vector<CRef>& elements, double degrees) {
  for (const CRef& e : elements) {
    bool chain = host::IsChainElement(e);
    // Elements outside a chain have no root to mute, so the reference stays empty and the muting
    // calls are skipped.
    CRef root = chain ? host::ChainRootOf(e) : CRef();
    // The earlier state is kept and put back after the turn, so a chain that was already muted
    // stays muted.
    bool wasMuted = chain && host::IsMuted(root);
    if (chain) host::SetMuted(root, true);
    // The pose is read anew for each element, so it includes whatever the turns of earlier
    // elements did to it. Reading all poses up front would lose those turns.
    Pose g = host::Global(e);
    // Multiplying on the right turns the element in its own frame and leaves its origin in place.
    Pose turned = g * host::MakePose(Vector3d::Zero(), Vector3d(0, 0, degrees));
    host::PutGlobal(e, turned);
    if (chain) host::SetMuted(root, wasMuted);
  }
}

namespace {

std::string NameOrMark(const CRef& ref) {
  if (!host::Exists(ref)) return "<none>";
  try {
    return host::FullName(ref);
  } catch (const host::Error&) {
    return "<" + host::TypeOf(ref) + ">";
  }
}

bool Starts(const std::string& text, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start, without scanning the rest of
  // the text. An empty prefix matches every text.
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

SceneState CaptureScene() {
  SceneState state;
  for (const CRef& o : host::Descendants(host::SceneRoot())) {
    state.objects.push_back(
        {host::FullName(o), host::TypeOf(o), NameOrMark(host::Parent(o)), host::Global(o)});
    // Only meshes go on to the skins and deformed points; other objects are done once listed.
    if (host::TypeOf(o) != "polymsh") continue;
    for (const CRef& envelope : host::Envelopes(o)) {
      SceneState::Skin skin;
      skin.mesh = host::FullName(o);
      const std::vector<CRef> deformers = host::Deformers(envelope);
      for (size_t d = 0; d < deformers.size(); ++d) {
        skin.deformers.push_back(NameOrMark(deformers[d]));
        // The bind pose is asked for by the deformer's place in the envelope, which keeps
        // bindPoses parallel to deformers. ScenesEqual relies on this when it names the deformer
        // of a differing pose.
        skin.bindPoses.push_back(host::BindPose(envelope, d));
      }
      skin.weights = host::Weights(envelope);
      state.skins.push_back(std::move(skin));
    }
    // This stands outside the envelope loop, so a mesh without an envelope is recorded too, and a
    // mesh with several only once.
    state.deformed.emplace_back(host::FullName(o), host::DeformedPoints(o));
  }
  for (const host::SelectedItem& item : host::SelectionItems()) {
    state.selection.emplace_back(NameOrMark(item.ref), item.branch);
  }
  state.filter = host::SelectionFilter();
  return state;
}

SceneState OnlyNamed(const SceneState& state, const std::string& prefix) {
  SceneState out;
  for (const auto& o : state.objects) {
    if (Starts(o.name, prefix)) out.objects.push_back(o);
  }
  for (const auto& skin : state.skins) {
    if (Starts(skin.mesh, prefix)) out.skins.push_back(skin);
  }
  for (const auto& d : state.deformed) {
    if (Starts(d.first, prefix)) out.deformed.push_back(d);
  }
  out.selection = state.selection;
  out.filter = state.filter;
  return out;
}

::testing::AssertionResult ScenesEqual(const SceneState& expected, const SceneState& actual,
                                       double tolerance) {
  auto names = [](const SceneState& s) {
    std::string out;
    for (const auto& o : s.objects) out += " " + o.name;
    return out;
  };
  // Counts are compared before entries, since pairing by index needs equal lengths. Listing all
  // names here shows which object came or went.
  if (expected.objects.size() != actual.objects.size()) {
    return ::testing::AssertionFailure()
           << "objects before:" << names(expected) << "\nobjects after: " << names(actual);
  }
  for (size_t i = 0; i < expected.objects.size(); ++i) {
    const auto& e = expected.objects[i];
    const auto& a = actual.objects[i];
    // Objects are paired by position, so the same objects in another order fail as well.
    if (e.name != a.name || e.type != a.type || e.parent != a.parent) {
      return ::testing::AssertionFailure()
             << "object " << i << ": " << e.type << " " << e.name << " under " << e.parent
             << " became " << a.type << " " << a.name << " under " << a.parent;
    }
    if (auto near = PosesNear(e.global, a.global, tolerance); !near) {
      return ::testing::AssertionFailure() << e.name << ": " << near.message();
    }
  }
  if (expected.skins.size() != actual.skins.size()) {
    return ::testing::AssertionFailure()
           << expected.skins.size() << " envelopes before, " << actual.skins.size() << " after";
  }
  for (size_t i = 0; i < expected.skins.size(); ++i) {
    const auto& e = expected.skins[i];
    const auto& a = actual.skins[i];
    // Deformers must match before the bind poses are compared: in captured states, equal deformer
    // lists mean equally many bind poses.
    if (e.mesh != a.mesh || e.deformers != a.deformers) {
      std::string before, after;
      for (const auto& d : e.deformers) before += " " + d;
      for (const auto& d : a.deformers) after += " " + d;
      return ::testing::AssertionFailure() << "envelope " << i << " of " << e.mesh << ":" << before
                                           << "\nbecame " << a.mesh << ":" << after;
    }
    // No tolerance applies, so even a difference in the last bit fails, as between 0.1 + 0.2 and
    // 0.3.
    if (e.weights != a.weights) {
      return ::testing::AssertionFailure()
             << "the weights of envelope " << i << " of " << e.mesh << " differ";
    }
    for (size_t d = 0; d < e.bindPoses.size(); ++d) {
      if (auto near = PosesNear(e.bindPoses[d], a.bindPoses[d], tolerance); !near) {
        return ::testing::AssertionFailure()
               << "bind pose of " << e.deformers[d] << " in " << e.mesh << ": " << near.message();
      }
    }
  }
  // Captured meshes follow the order of the objects, whose names and types already matched above,
  // so the count is enough here and the points can be paired by index.
  if (expected.deformed.size() != actual.deformed.size()) {
    return ::testing::AssertionFailure() << "a mesh came or went";
  }
  for (size_t i = 0; i < expected.deformed.size(); ++i) {
    if (auto near = PointsNear(expected.deformed[i].second, actual.deformed[i].second, tolerance);
        !near) {
      return ::testing::AssertionFailure() << expected.deformed[i].first << ": " << near.message();
    }
  }
  // The order of the selection counts too. In the message, a "*" after a name marks an item whose
  // branch flag is set.
  if (expected.selection != actual.selection || expected.filter != actual.filter) {
    std::string before, after;
    for (const auto& [name, branch] : expected.selection)
      before += " " + name + (branch ? "*" : "");
    for (const auto& [name, branch] : actual.selection) after += " " + name + (branch ? "*" : "");
    return ::testing::AssertionFailure() << "selection (" << expected.filter << "):" << before
                                         << "\nbecame (" << actual.filter << "):" << after;
  }
  return ::testing::AssertionSuccess();
}

std::vector<CRef> ToVector(const XSI::CRefArray& array) {
  std::vector<CRef> out;
  for (long i = 0; i < array.GetCount(); ++i) out.push_back(array[i]);
  return out;
}

std::vector<double> ToVector(const XSI::CDoubleArray& array) {
  return std::vector<double>(array.GetArray(), array.GetArray() + array.GetCount());
}

XSI::CRefArray ToArray(const std::vector<CRef>& refs) {
  XSI::CRefArray out;
  for (const CRef& r : refs) out.Add(r);
  return out;
}

std::string CaseName(std::string rule) {
  for (char& ch : rule) {
    // std::isalnum is undefined for negative values, which a plain char may hold, hence the cast.
    // "it's 2D" becomes "it_s_2D".
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return rule;
}

long JournalIndex(const std::string& text, long from) {
  const auto& j = host::Journal();
  // A negative start counts as 0, since converting it to size_t would give a huge index. A start
  // past the end finds nothing and gives -1.
  for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < j.size(); ++i) {
    if (j[i].find(text) != std::string::npos) return static_cast<long>(i);
  }
  return -1;
}

std::vector<std::string> JournalLines(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& line : host::Journal()) {
    if (line.find(text) != std::string::npos) out.push_back(line);
  }
  return out;
}

std::vector<std::string> LogMessages() {
  std::vector<std::string> out;
  // Only the text is kept, in log order; a test that needs the severity must read host::Log
  // itself.
  for (const auto& e : host::Log()) out.push_back(e.message);
  return out;
}

}  // namespace orvane_test
