#include "runner/formats/assimp/ColladaSkinFacts.h"

#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace orvane::runner {

namespace {

// One skin instanced by a node: its bind-shape matrix and the names the
// skinned geometry goes by (assimp names a Collada mesh by its geometry's
// name, or id when it has none).
struct SkinInstance {
  PoseValue bindShape = PoseValue::Identity();
  std::string geometryName, geometryId;
};

// "#id" -> "id"; "" for any other reference.
std::string LocalId(const char* url) {
  return url && url[0] == '#' ? std::string(url + 1) : std::string();
}

// The 16 numbers of a Collada matrix (row by row, translation last in each
// of the first three rows), or none when the text holds other than 16
// finite numbers or the last row is not 0 0 0 1.
std::optional<PoseValue> ReadMatrix(const char* text) {
  std::istringstream in(text ? text : "");
  in.imbue(std::locale::classic());
  std::vector<double> v;
  double x = 0.0;
  while (v.size() <= 16 && in >> x) v.push_back(x);
  if (v.size() != 16 || !(in >> std::ws).eof()) return std::nullopt;
  for (double e : v) {
    if (!std::isfinite(e)) return std::nullopt;
  }
  if (v[12] != 0.0 || v[13] != 0.0 || v[14] != 0.0 || v[15] != 1.0) return std::nullopt;
  PoseValue pose = PoseValue::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) pose.matrix()(r, c) = v[static_cast<size_t>(4 * r + c)];
  }
  return pose;
}

// Every element named name below root, in document order (iterative: a
// file's tree may be deep).
std::vector<pugi::xml_node> Below(const pugi::xml_node& root, const char* name) {
  std::vector<pugi::xml_node> found;
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    const pugi::xml_node n = stack.back();
    stack.pop_back();
    if (std::strcmp(n.name(), name) == 0) found.push_back(n);
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
  return found;
}

void AddStated(const pugi::xml_node& collada, RawRig& raw) {
  const pugi::xml_node asset = collada.child("asset");
  const pugi::xml_attribute meter = asset.child("unit").attribute("meter");
  if (meter) {
    const double metres = meter.as_double(0.0);
    if (std::isfinite(metres) && metres > 0.0) {
      raw.stated.push_back(RawStatedValue{"ColladaUnitMeter", metres, false});
    }
  }
  const std::string up = asset.child_value("up_axis");
  const char* axes[] = {"X_UP", "Y_UP", "Z_UP"};
  for (int a = 0; a < 3; ++a) {
    if (up.find(axes[a]) != std::string::npos) {
      raw.stated.push_back(RawStatedValue{"ColladaUpAxis", static_cast<double>(a), true});
    }
  }
}

}  // namespace

void AddColladaSkinFacts(const std::string& text, RawRig& raw) {
  bool skinned = false;
  for (const RawMesh& mesh : raw.meshes) skinned = skinned || !mesh.bones.empty();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  const pugi::xml_node collada = doc.child("COLLADA");
  if (!parsed || !collada) {
    if (skinned) {
      raw.notCarried.push_back(
          "the skins' bind-shape matrices (the file is no Collada text the runner can read): "
          "each skinned mesh is placed as assimp's offsets alone place it");
    }
    return;
  }
  AddStated(collada, raw);
  if (!skinned) return;
  // Skins by controller id, geometries' names by id.
  std::map<std::string, std::string> geometryNames;
  for (const pugi::xml_node& g : Below(collada.child("library_geometries"), "geometry")) {
    geometryNames[g.attribute("id").value()] = g.attribute("name").value();
  }
  std::map<std::string, SkinInstance> skins;
  for (const pugi::xml_node& controller : Below(collada, "controller")) {
    const pugi::xml_node skin = controller.child("skin");
    if (!skin) continue;
    SkinInstance s;
    const pugi::xml_node shape = skin.child("bind_shape_matrix");
    // A skin that states none binds at the identity.
    if (shape) {
      const std::optional<PoseValue> m = ReadMatrix(shape.child_value());
      if (!m) continue;
      s.bindShape = *m;
    }
    s.geometryId = LocalId(skin.attribute("source").value());
    auto g = geometryNames.find(s.geometryId);
    if (g != geometryNames.end()) s.geometryName = g->second;
    skins[controller.attribute("id").value()] = s;
  }
  // The skins each node instances, by the node's name as assimp gives it.
  std::map<std::string, std::vector<const SkinInstance*>> byNode;
  for (const pugi::xml_node& node : Below(collada, "node")) {
    for (pugi::xml_node c = node.child("instance_controller"); c;
         c = c.next_sibling("instance_controller")) {
      auto s = skins.find(LocalId(c.attribute("url").value()));
      if (s != skins.end()) byNode[node.attribute("name").value()].push_back(&s->second);
    }
  }
  const SkinInstance* only = skins.size() == 1 ? &skins.begin()->second : nullptr;
  std::vector<std::string> left;
  for (const RawNode& node : raw.nodes) {
    for (unsigned index : node.meshes) {
      if (index >= raw.meshes.size() || raw.meshes[index].bones.empty()) continue;
      RawMesh& mesh = raw.meshes[index];
      const SkinInstance* found = only;
      auto n = byNode.find(node.name);
      if (!found && n != byNode.end()) {
        // One matrix for all of the node's skins, or the one skin of the
        // mesh's geometry.
        bool same = true;
        for (const SkinInstance* s : n->second) {
          same = same && s->bindShape.matrix() == n->second.front()->bindShape.matrix();
        }
        if (same) found = n->second.front();
        for (const SkinInstance* s : n->second) {
          if (!found && (mesh.name == s->geometryName || mesh.name == s->geometryId)) found = s;
        }
      }
      if (found) {
        mesh.bindShape = found->bindShape;
      } else {
        left.push_back(mesh.name);
      }
    }
  }
  if (!left.empty()) {
    std::string names;
    for (const std::string& name : left) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    raw.notCarried.push_back("the bind-shape matrix of " + std::to_string(left.size()) +
                             (left.size() == 1 ? " skinned mesh" : " skinned meshes") +
                             " whose skin could not be told (" + names +
                             "): placed as assimp's offsets alone place it");
  }
}

}  // namespace orvane::runner
