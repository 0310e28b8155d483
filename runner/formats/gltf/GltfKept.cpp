/*
 * Carries glTF extras and extensions through a record as JSON text and puts them back on a model.
 * Reading turns tinygltf values into JSON and dumps it; writing parses the text and converts it
 * back. AddKept does this for the whole model, finding nodes and meshes by name and rebuilding the
 * further scenes, then gathers the extension names in use. That gathering reads what the earlier
 * steps and the material writer left on the model, so it has to come after them.
 */
#include "runner/formats/gltf/GltfKept.h"

#include <algorithm>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace orvane::runner {

namespace {

using nlohmann::json;

json ToJson(const tinygltf::Value& value) {
  switch (value.Type()) {
    case tinygltf::BOOL_TYPE:
      return value.Get<bool>();
    case tinygltf::INT_TYPE:
      return value.Get<int>();
    case tinygltf::REAL_TYPE:
      return value.Get<double>();
    case tinygltf::STRING_TYPE:
      return value.Get<std::string>();
    case tinygltf::ARRAY_TYPE: {
      json array = json::array();
      for (size_t i = 0; i < value.ArrayLen(); ++i) array.push_back(ToJson(value.Get(int(i))));
      return array;
    }
    case tinygltf::OBJECT_TYPE: {
      json object = json::object();
      for (const std::string& key : value.Keys()) object[key] = ToJson(value.Get(key));
      return object;
    }
    // Null and binary values both become JSON null.
    default:
      return nullptr;
  }
}

// The way back from ToJson. A tinygltf integer is an int, so a whole number outside int's range
// becomes a double instead of being cut off.
tinygltf::Value ToValue(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean:
      return tinygltf::Value(value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
      // Tested before the signed read below, which would wrap the largest values:
      // 18446744073709551615 would turn into -1 and pass as an int.
      if (value.is_number_unsigned() &&
          value.get<unsigned long long>() >
              static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
        return tinygltf::Value(value.get<double>());
      }
      const long long n = value.get<long long>();
      // Catches numbers below the range, such as -3000000000, which becomes the double -3e9.
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        return tinygltf::Value(static_cast<double>(n));
      }
      return tinygltf::Value(static_cast<int>(n));
    }
    case json::value_t::number_float:
      return tinygltf::Value(value.get<double>());
    case json::value_t::string:
      return tinygltf::Value(value.get<std::string>());
    case json::value_t::array: {
      tinygltf::Value::Array array;
      for (const json& item : value) array.push_back(ToValue(item));
      return tinygltf::Value(std::move(array));
    }
    case json::value_t::object: {
      tinygltf::Value::Object object;
      for (auto it = value.begin(); it != value.end(); ++it) object[it.key()] = ToValue(*it);
      return tinygltf::Value(std::move(object));
    }
    default:
      return tinygltf::Value();
  }
}

// The names of the extensions of objects written with kept values.
void NoteExtensions(const tinygltf::ExtensionMap& extensions, std::set<std::string>& used) {
  for (const auto& [name, value] : extensions) used.insert(name);
}

}  // namespace

KeptRecord KeptRead(const tinygltf::Value& extras, const tinygltf::ExtensionMap& extensions) {
  KeptRecord kept;
  // Absent extras leave the text empty, which KeptWrite takes as nothing kept; an empty extension
  // map does the same instead of giving {}.
  if (extras.Type() != tinygltf::NULL_TYPE) kept.extras = ToJson(extras).dump();
  if (!extensions.empty()) {
    json object = json::object();
    for (const auto& [name, value] : extensions) object[name] = ToJson(value);
    kept.extensions = object.dump();
  }
  return kept;
}

// extras is replaced as a whole, while extensions are merged by name: a kept one overwrites its
// namesake and the others stay.
void KeptWrite(const KeptRecord& kept, tinygltf::Value& extras,
               tinygltf::ExtensionMap& extensions) {
  if (!kept.extras.empty()) {
    // The last argument turns exceptions off, so text that does not parse comes back as a
    // discarded value.
    const json value = json::parse(kept.extras, nullptr, false);
    if (!value.is_discarded()) extras = ToValue(value);
  }
  if (!kept.extensions.empty()) {
    const json value = json::parse(kept.extensions, nullptr, false);
    // False for a discarded value too, so this one test covers both broken text and valid JSON of
    // another kind, such as an array.
    if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it) extensions[it.key()] = ToValue(*it);
    }
  }
}

void AddKept(tinygltf::Model& model, const GltfKeptRecord& kept) {
  KeptWrite(kept.asset, model.asset.extras, model.asset.extensions);
  KeptWrite(kept.document, model.extras, model.extensions);
  if (!model.scenes.empty())
    KeptWrite(kept.scene, model.scenes[0].extras, model.scenes[0].extensions);
  if (!kept.copyright.empty()) model.asset.copyright = kept.copyright;
  // These indices stay valid to the end, as nothing below adds or removes nodes or meshes.
  std::map<std::string, int> nodes, meshes;
  for (size_t i = 0; i < model.nodes.size(); ++i) nodes.emplace(model.nodes[i].name, int(i));
  for (size_t i = 0; i < model.meshes.size(); ++i) meshes.emplace(model.meshes[i].name, int(i));
  for (const NamedKeptRecord& node : kept.nodes) {
    auto it = nodes.find(node.name);
    if (it == nodes.end()) continue;
    tinygltf::Node& n = model.nodes[it->second];
    KeptWrite(node.kept, n.extras, n.extensions);
  }
  for (const NamedKeptRecord& mesh : kept.meshes) {
    auto it = meshes.find(mesh.name);
    if (it == meshes.end()) continue;
    tinygltf::Mesh& m = model.meshes[it->second];
    // The writer's own extras (morph target names) stay beside the kept ones.
    tinygltf::Value extras;
    // Read into a local value first, because KeptWrite would replace the mesh's extras outright.
    KeptWrite(mesh.kept, extras, m.extensions);
    // On a shared key the kept value wins: the writer's {a: 1, b: 2} and a kept {b: 3, c: 4} give
    // {a: 1, b: 3, c: 4}.
    if (extras.IsObject() && m.extras.IsObject()) {
      tinygltf::Value::Object merged = m.extras.Get<tinygltf::Value::Object>();
      for (const std::string& key : extras.Keys()) merged[key] = extras.Get(key);
      m.extras = tinygltf::Value(std::move(merged));
    } else if (extras.Type() != tinygltf::NULL_TYPE) {
      // Two values that are not both objects cannot be merged, so the kept one replaces the
      // writer's; with none kept, the writer's stays.
      m.extras = extras;
    }
  }
  // Inverts the child lists, with -1 marking a root. The climb to a root below stops at that -1,
  // so it relies on a hierarchy without cycles.
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    for (int c : model.nodes[i].children) parent[c] = int(i);
  }
  for (const KeptSceneRecord& scene : kept.otherScenes) {
    tinygltf::Scene s;
    s.name = scene.name;
    for (const std::string& name : scene.nodes) {
      auto it = nodes.find(name);
      if (it == nodes.end()) continue;
      // A scene holds root nodes: a node the writer hung lower stands for
      // its root.
      int root = it->second;
      while (parent[root] >= 0) root = parent[root];
      // Several kept names can lead to one root, and glTF wants a scene's nodes unique: A and B
      // both hung under R give the list R once.
      if (std::find(s.nodes.begin(), s.nodes.end(), root) == s.nodes.end()) s.nodes.push_back(root);
    }
    KeptWrite(scene.kept, s.extras, s.extensions);
    // Appended behind the scenes already there, so the default scene keeps index 0, and done
    // before the extension names are gathered so that these scenes count too.
    model.scenes.push_back(std::move(s));
  }
  // A set, so a name found on many objects is listed once, and the list comes out sorted.
  std::set<std::string> used;
  NoteExtensions(model.asset.extensions, used);
  NoteExtensions(model.extensions, used);
  for (const tinygltf::Scene& s : model.scenes) NoteExtensions(s.extensions, used);
  for (const tinygltf::Node& n : model.nodes) NoteExtensions(n.extensions, used);
  for (const tinygltf::Mesh& m : model.meshes) NoteExtensions(m.extensions, used);
  for (const tinygltf::Material& m : model.materials) {
    NoteExtensions(m.extensions, used);
    // Texture references carry their transforms as extensions.
    for (const tinygltf::ExtensionMap* info :
         {&m.pbrMetallicRoughness.baseColorTexture.extensions,
          &m.pbrMetallicRoughness.metallicRoughnessTexture.extensions, &m.normalTexture.extensions,
          &m.occlusionTexture.extensions, &m.emissiveTexture.extensions}) {
      NoteExtensions(*info, used);
    }
  }
  // The glTF library lists KHR_lights_punctual itself where there are lights.
  used.erase("KHR_lights_punctual");
  // Replaces whatever the list held before; only names found on the model above remain.
  model.extensionsUsed.assign(used.begin(), used.end());
  // glTF wants each required extension among the used ones. Listing one that nothing uses any more
  // would also make readers without it refuse the file for no reason.
  for (const std::string& name : kept.extensionsRequired) {
    if (used.count(name)) model.extensionsRequired.push_back(name);
  }
}

}  // namespace orvane::runner
