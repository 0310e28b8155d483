/*
 * Builds small scene documents in code, so that the runner has chains to split without a scene
 * file. Each builder describes its chains as Limb values, turns each one into a chain object and,
 * through TubeEntry, into a mesh weighted to that chain's bones, then hands the objects and a
 * selection to Scene for the outer document. One table maps names to builders and both public
 * functions read it, so a new builder needs only a row there to be listed and found. The builders
 * take no input and keep no state.
 */
#include "runner/cli/BuiltInScenes.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/record/NameCheck.h"

namespace orvane::runner {

namespace {

using Eigen::Vector3d;

// One chain before it becomes JSON; ChainEntry and TubeEntry read the same value, so skeleton and
// mesh agree. joints must hold one point more than bones: bone k runs from joints[k] to joints[k +
// 1].
struct Limb {
  std::string parent;
  std::string root;
  std::vector<std::string> bones;
  std::string effector;
  std::vector<Vector3d> joints;
  bool is3D = false;
};

Json ChainEntry(const Limb& c) {
  Json joints = Json::array();
  for (const Vector3d& j : c.joints) joints.push_back(WriteVector3(j));
  Json bones = Json::array();
  for (const std::string& b : c.bones) bones.push_back(Json{{"name", b}});
  return Json{{"name", c.root},
              {"type", "chain"},
              {"parent", c.parent},
              {"dimension", c.is3D ? "3D" : "2D"},
              {"joints", joints},
              {"bones", bones},
              {"effector", Json{{"name", c.effector}}}};
}

// A value rounded to a tenth, as a weight painting tool shows it.
double Tenth(double v) { return std::round(v * 10.0) / 10.0; }

// A tube around the chain's bones: rings of points every step along the
// bones, radius going from r0 at the root to r1 at the tip, closed quads
// between the rings. Each point is weighted to the bones whose segment lies
// near it (within a blend zone around each joint), at most three, in tenths
// of a percent that sum to 100.
Json TubeEntry(const std::string& name, const std::string& parent, const Limb& c,
               const std::string& prefix, double r0, double r1, int segments, double step,
               double blend) {
  std::vector<double> arc{0.0};  // arc length at each joint
  for (size_t k = 1; k < c.joints.size(); ++k) {
    arc.push_back(arc.back() + (c.joints[k] - c.joints[k - 1]).norm());
  }
  // For the arm, arc is 0, 4.2, about 7.95 and about 10.55. The total is a divisor below, so a
  // limb needs some length.
  const double total = arc.back();
  // At least two rings, because rings - 1 is a divisor below. The count is rounded, so step is
  // only approximate: 10.55 / 0.5 gives 22 rings about 0.502 apart.
  const int rings = std::max(2, static_cast<int>(std::round(total / step)) + 1);
  const size_t bones = c.bones.size();
  Json points = Json::array(), polygons = Json::array(), weights = Json::array();
  for (int ring = 0; ring < rings; ++ring) {
    const double s = total * ring / (rings - 1);
    // A ring exactly at a joint stays with the bone before it, and the bound on k keeps rounding
    // at the tip from stepping past the last bone.
    size_t k = 0;
    while (k + 1 < bones && s > arc[k + 1]) ++k;
    const Vector3d a = c.joints[k], b = c.joints[k + 1];
    const Vector3d axis = (b - a).normalized();
    // u and v span the ring's plane, square to the bone. A bone along Z makes the first cross
    // product vanish, so X replaces Z there.
    Vector3d u = Vector3d::UnitZ().cross(axis);
    if (u.norm() < 1e-6) u = Vector3d::UnitX().cross(axis);
    u.normalize();
    const Vector3d v = axis.cross(u);
    const Vector3d centre = a + axis * (s - arc[k]);
    const double radius = r0 + (r1 - r0) * s / total;
    // Raw influence of each bone: full inside its segment, falling off
    // smoothly over the blend distance beyond its ends.
    std::vector<double> raw(bones, 0.0);
    for (size_t j = 0; j < bones; ++j) {
      double outside = std::max({arc[j] - s, s - arc[j + 1], 0.0});
      // Smoothstep falloff: with blend 0.9, a ring 0.45 beyond a bone's end has t = 0.5 and an
      // influence of 0.5. The ring's own bone has 1, so the sum below is not zero.
      double t = std::min(outside / blend, 1.0);
      raw[j] = 1.0 - t * t * (3.0 - 2.0 * t);
    }
    std::vector<size_t> order(bones);
    for (size_t j = 0; j < bones; ++j) order[j] = j;
    // Stable, so that bones of equal influence keep their order from the root; at a joint the bone
    // nearer the root comes first.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return raw[x] > raw[y]; });
    order.resize(std::min<size_t>(3, bones));
    double sum = 0.0;
    for (size_t j : order) sum += raw[j];
    std::vector<double> row(bones, 0.0);
    double given = 0.0;
    for (size_t i = 1; i < order.size(); ++i) {
      row[order[i]] = Tenth(100.0 * raw[order[i]] / sum);
      given += row[order[i]];
    }
    // The strongest bone takes what the rounded others leave, so rounding cannot move the row off
    // 100: influences 1 and 0.5 give 33.3 to the second and 66.7 to the first.
    row[order[0]] = 100.0 - given;
    for (int seg = 0; seg < segments; ++seg) {
      const double angle = 2.0 * M_PI * seg / segments;
      points.push_back(WriteVector3(centre + radius * (std::cos(angle) * u + std::sin(angle) * v)));
      weights.push_back(row);
      if (ring + 1 < rings) {
        // The modulo closes the ring: with 10 segments, the last quad of ring 0 is 9, 0, 10, 19.
        const long here = ring * segments + seg, next = ring * segments + (seg + 1) % segments;
        polygons.push_back({here, next, next + segments, here + segments});
      }
    }
  }
  // Same order as the columns of each weight row.
  Json deformers = Json::array();
  for (const std::string& b : c.bones) deformers.push_back(prefix + b);
  return Json{
      {"name", name},         {"type", "mesh"},
      {"parent", parent},     {"points", points},
      {"polygons", polygons}, {"envelope", Json{{"deformers", deformers}, {"weights", weights}}}};
}

Json Scene(const Json& objects, const Json& items) {
  return Json{{"orvaneScene", kSceneFormatVersion},
              {"objects", objects},
              {"selection", Json{{"filter", "object"}, {"items", items}}}};
}

Json Arm() {
  Limb arm{kSceneRootName,
           "R",
           {"B1", "B2", "B3"},
           "E",
           {{0, 12, 0}, {4, 11.2, 1}, {7.5, 11.8, 2.2}, {10, 11.2, 2.6}}};
  Json objects = Json::array();
  objects.push_back(ChainEntry(arm));
  // A child of the selected bone, so that a split has something besides chain elements to carry
  // over.
  objects.push_back(Json{{"name", "Marker"},
                         {"type", "null"},
                         {"parent", "B2"},
                         {"local", Json{{"translation", {1.75, 0.9, 0}}}}});
  objects.push_back(TubeEntry("Sleeve", kSceneRootName, arm, "", 0.7, 0.4, 10, 0.5, 0.9));
  return Scene(objects, Json::array({Json{{"name", "B2"}}}));
}

Json Spine() {
  Limb spine{kSceneRootName, "SpineRoot", {}, "SpineEff", {}, true};
  for (int k = 0; k <= 12; ++k) {
    spine.joints.emplace_back(0.25 * std::sin(k * 0.45), k * 1.0, 0.4 * std::sin(k * 0.5));
    // Bone k ends at joint k, and the padding gives S01 to S12.
    if (k > 0) spine.bones.push_back((k < 10 ? "S0" : "S") + std::to_string(k));
  }
  // Joint 7 is the far end of S07, the finger's parent, so the finger starts just beside it.
  const Vector3d base = spine.joints[7] + Vector3d(0.3, 0.2, 0.0);
  Limb finger{"S07",
              "FingerRoot",
              {"F1", "F2", "F3"},
              "FingerEff",
              {base, base + Vector3d(1.0, -0.2, 0.1), base + Vector3d(1.8, -0.5, 0.1),
               base + Vector3d(2.4, -0.9, 0.0)}};
  Json objects = Json::array();
  objects.push_back(ChainEntry(spine));
  objects.push_back(ChainEntry(finger));
  objects.push_back(TubeEntry("Body", kSceneRootName, spine, "", 1.1, 0.6, 12, 0.5, 0.6));
  objects.push_back(TubeEntry("Finger", kSceneRootName, finger, "", 0.22, 0.12, 8, 0.25, 0.35));
  // Two bones of one chain and one of a chain hanging below it, so the first split replaces
  // elements that later entries depend on.
  return Scene(objects,
               Json::array({Json{{"name", "S04"}}, Json{{"name", "S07"}}, Json{{"name", "F2"}}}));
}

Json TwoCharacters() {
  Json objects = Json::array();
  const char* models[] = {"Hero", "Villain"};
  for (int m = 0; m < 2; ++m) {
    const std::string model = models[m];
    const double x = m * 9.0;
    objects.push_back(Json{{"name", model}, {"type", "model"}, {"parent", kSceneRootName}});
    Limb leg{model,
             "Root",
             {"B1", "B2", "B3"},
             "Eff",
             {{x, 9, 0}, {x + 1.0 + m, 5.5, 0.8}, {x + 0.5, 2.0, 0.2}, {x + 2.0, 0.5, 0.6}},
             m == 1};
    objects.push_back(ChainEntry(leg));
    // Both characters use the same bone names, so the deformers need the model's name in front, as
    // in "Hero.B1".
    objects.push_back(TubeEntry("Skin", model, leg, model + ".", 0.8, 0.45, 10, 0.5, 0.8));
  }
  return Scene(objects, Json::array({Json{{"name", "Hero.B2"}}, Json{{"name", "Villain.B1"}}}));
}

}  // namespace

// The built-in scenes, the demo first: name, builder.
const std::pair<const char*, Json (*)()> kBuiltInScenes[] = {
    {"arm", &Arm},
    {"spine", &Spine},
    {"two-characters", &TwoCharacters},
};

std::vector<std::string> BuiltInSceneNames() {
  std::vector<std::string> names;
  for (const auto& [name, build] : kBuiltInScenes) names.push_back(name);
  return names;
}

Json BuiltInScene(const std::string& name) {
  for (const auto& [known, build] : kBuiltInScenes) {
    if (name == known) return build();
  }
  std::string known;
  for (const std::string& n : BuiltInSceneNames()) known += (known.empty() ? "" : ", ") + n;
  throw InputError("no built-in scene " + Quote(name) + " (known: " + known + ")");
}

}  // namespace orvane::runner
