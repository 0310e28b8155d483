/*
 * Reads a glTF file with the glTF library and adds to the raw rig what assimp leaves out.
 * LoadGltfSource measures the nesting of the JSON text before parsing it, and gives the library
 * file callbacks that look in the rig's folder. ReadGltfSource hands the model to a SourceReader,
 * which copies extras, extensions and scenes, settles the materials and rebuilds the cameras and
 * lights. These steps tally what they drop in one map, which the last step turns into lines of
 * notCarried, so that step has to stay last.
 */
#include "runner/formats/gltf/GltfSourceRead.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "runner/common/Files.h"
#include "runner/common/FolderFiles.h"
#include "runner/common/MessageText.h"
#include "runner/formats/gltf/GltfKept.h"

namespace orvane::runner {

namespace {

// The glTF library's file access, limited to the rig's folder.
struct Folder {
  // The folder that file names are looked up in; "." when the rig's path has no folder part.
  std::string path;
};

// FindFileInFolder answers with a problem text, so an empty answer means the file is there; the
// place found is not needed.
bool Exists(const std::string& name, void* user) {
  std::string found;
  return FindFileInFolder(static_cast<Folder*>(user)->path, name, found).empty();
}

// Names go through unchanged: no variable or home folder in them is expanded before the look-up.
std::string Expand(const std::string& name, void*) { return name; }

// Fills out only when the read succeeds; on a problem out stays as it was and the reason goes to
// error, if the caller gave one.
bool Read(std::vector<unsigned char>* out, std::string* error, const std::string& name,
          void* user) {
  std::string bytes;
  const std::string problem = ReadFileInFolder(static_cast<Folder*>(user)->path, name, bytes);
  if (!problem.empty()) {
    if (error) *error += Quote(name) + ": " + problem + "\n";
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

// Images are carried as bytes (through assimp), never decoded here.
bool NoDecode(tinygltf::Image*, const int, std::string*, std::string*, int, int,
              const unsigned char*, int, void*) {
  // True tells the library the image is dealt with; false would make it give up the whole file.
  return true;
}

// extras and extensions but the extension dropped.
KeptRecord Without(const tinygltf::ExtensionMap& extensions, const tinygltf::Value& extras,
                   const char* dropped) {
  // The model is const, so the extension is erased from a copy; a name that is absent is no error.
  tinygltf::ExtensionMap rest = extensions;
  rest.erase(dropped);
  return KeptRead(extras, rest);
}

// How deeply the glTF library may find the document nested: it reads
// values by recursion, and a hostile file nested deeper would overflow its
// stack. Real files nest about ten levels.
constexpr size_t kMaxGltfDepth = 64;

// The deepest nesting of arrays and objects in JSON text, strings skipped.
// Linear in the text.
size_t Depth(const char* text, size_t size) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      // An escape takes the next character with it, so that \" does not end the string and let the
      // brackets after it count as nesting.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // For {"a":[1,"]"]} this reaches 1 at the brace and 2 at the bracket; the bracket inside the
      // string is not seen, and the result is 2.
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached only above zero: depth is unsigned, and a closer without an opener would wrap it
      // to a huge value.
      --depth;
    }
  }
  return deepest;
}

// The JSON text of a glTF file: the whole of a .gltf, the first chunk of a
// .glb (its length as the header gives it, within the file).
std::pair<const char*, size_t> JsonOf(const std::string& bytes, bool binary) {
  if (!binary) return {bytes.data(), bytes.size()};
  // A .glb opens with a 12-byte header and an 8-byte chunk header, so its JSON starts at byte 20;
  // a shorter file has no text to measure.
  if (bytes.size() < 20) return {bytes.data(), 0};
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 12, sizeof length);
  // The stated length is capped by what the file holds: a 100-byte file that claims 500 gives 80.
  return {bytes.data() + 20, std::min<size_t>(length, bytes.size() - 20)};
}

constexpr char kTextureTransform[] = "KHR_texture_transform";

// A number of a glTF value, or fallback when it holds none.
double NumberOr(const tinygltf::Value& value, double fallback) {
  return value.IsNumber() ? value.GetNumberAsDouble() : fallback;
}

// Reads a texture transform extension's object into use; false when it is
// no object or holds numbers that are not finite.
bool ReadTransform(const tinygltf::Value& value, TextureUseRecord& use) {
  if (!value.IsObject()) return false;
  TextureTransformRecord t;
  // A missing key keeps the default. A value that is not an array of two refuses the whole
  // transform, while an element that is no number keeps that component's default.
  auto pair = [&](const char* key, Eigen::Vector2d& out) {
    if (!value.Has(key)) return true;
    const tinygltf::Value& v = value.Get(key);
    if (!v.IsArray() || v.ArrayLen() != 2) return false;
    out = {NumberOr(v.Get(0), out.x()), NumberOr(v.Get(1), out.y())};
    return true;
  };
  if (!pair("offset", t.offset) || !pair("scale", t.scale)) return false;
  if (value.Has("rotation")) t.rotation = NumberOr(value.Get("rotation"), 0.0);
  if (value.Has("texCoord")) {
    const int set = value.Get("texCoord").GetNumberAsInt();
    if (set < 0 || set > 7) return false;
    t.uvSet = set;
  }
  // The transform is built in t and handed over only after this test, so a refused one leaves use
  // untouched.
  if (!t.offset.allFinite() || !std::isfinite(t.rotation) || !t.scale.allFinite()) return false;
  use.transform = t;
  return true;
}

// Made for one Run: the name index and the tallies start empty and are not reset. The model, the
// rig and the list are held by reference and must outlive the reader.
class SourceReader {
 public:
  SourceReader(const tinygltf::Model& model, RawRig& raw, std::vector<std::string>& notCarried)
      : model_(model), raw_(raw), notCarried_(notCarried) {}

  void Run() {
    GltfKeptRecord& kept = raw_.content.gltf;
    kept.asset = KeptRead(model_.asset.extras, model_.asset.extensions);
    kept.copyright = model_.asset.copyright;
    // The lights extension is dropped here and on the nodes because CamerasLights carries lights
    // as records of their own; kept here too, they would be held twice.
    kept.document = Without(model_.extensions, model_.extras, "KHR_lights_punctual");
    // Without a default scene the first one is taken. An index past the last scene matches none,
    // and then all scenes go to otherScenes.
    const int scene = model_.defaultScene >= 0 ? model_.defaultScene : 0;
    for (size_t s = 0; s < model_.scenes.size(); ++s) {
      const tinygltf::Scene& source = model_.scenes[s];
      if (int(s) == scene) {
        kept.scene = KeptRead(source.extras, source.extensions);
        continue;
      }
      KeptSceneRecord other{source.name, {}, KeptRead(source.extras, source.extensions)};
      // The scene's nodes are held by name, and an index outside the node list is skipped.
      for (int n : source.nodes) {
        if (n >= 0 && size_t(n) < model_.nodes.size()) other.nodes.push_back(model_.nodes[n].name);
      }
      kept.otherScenes.push_back(std::move(other));
    }
    for (const tinygltf::Node& node : model_.nodes) {
      KeptRecord k = Without(node.extensions, node.extras, "KHR_lights_punctual");
      // A node that had nothing but a light reference is left with an empty record and gets no
      // entry.
      if (!k.Empty()) kept.nodes.push_back({node.name, k});
    }
    for (const tinygltf::Mesh& mesh : model_.meshes) {
      KeptRecord k = KeptRead(mesh.extras, mesh.extensions);
      if (!k.Empty()) kept.meshes.push_back({mesh.name, k});
    }
    kept.extensionsUsed = model_.extensionsUsed;
    kept.extensionsRequired = model_.extensionsRequired;
    Materials();
    CamerasLights();
    NotKept();
  }

 private:
  void Materials() {
    std::vector<MaterialRecord>& materials = raw_.content.materials;
    const size_t count = model_.materials.size();
    // assimp appends a default material when a primitive has none.
    if (materials.size() == count + 1) {
      // With two materials in the file and three read, faces on material 2 are set to -1 before
      // the third is removed; otherwise they would point past the end of the list.
      for (RawMesh& mesh : raw_.meshes) {
        for (long& m : mesh.attributes.faceMaterials) {
          if (m == long(count)) m = -1;
        }
      }
      materials.pop_back();
    }
    // Materials are matched by position alone, so with differing counts nothing can be paired, and
    // neither extras nor texture transforms are taken over.
    if (materials.size() != count) {
      notCarried_.push_back("glTF material extras and extensions: " + std::to_string(count) +
                            " (the materials read do not match the file's)");
      return;
    }
    for (size_t m = 0; m < count; ++m) {
      materials[m].kept = KeptRead(model_.materials[m].extras, model_.materials[m].extensions);
      // A texture reference's transform is carried; its other extensions
      // are not held.
      const tinygltf::Material& source = model_.materials[m];
      MaterialRecord& record = materials[m];
      // Sets the extensions of a texture reference in the file beside the optional texture use in
      // the record, by pointer, so that the transform is written in place.
      for (const auto& [info, use] :
           {std::pair{&source.pbrMetallicRoughness.baseColorTexture.extensions,
                      &record.baseColorTexture},
            {&source.pbrMetallicRoughness.metallicRoughnessTexture.extensions,
             &record.metallicRoughnessTexture},
            {&source.normalTexture.extensions, &record.normalTexture},
            {&source.occlusionTexture.extensions, &record.occlusionTexture},
            {&source.emissiveTexture.extensions, &record.emissiveTexture}}) {
        for (const auto& [name, value] : *info) {
          // The order of the tests matters: a texture use the record lacks must be caught before
          // it is dereferenced for ReadTransform. A failure of any of the three adds one to the
          // tally of that extension.
          if (name != kTextureTransform || !*use || !ReadTransform(value, **use)) {
            ++lost_["texture reference extension " + name];
          }
        }
      }
    }
  }

  // The node a camera or light of the node of that name goes on: the one
  // that assimp's cameras and lights of that name were put on, or the node
  // of that name (the rules then put it on the node's object). The names
  // are indexed at the first look-up.
  std::string ObjectOf(const std::string& node) {
    if (!indexed_) {
      indexed_ = true;
      // Later entries overwrite earlier ones: nodes come first, then lights, then cameras, so for
      // a shared name the camera's object wins.
      for (const RawNode& n : raw_.nodes) placeOf_.emplace(n.name, n.name);
      // Walked backwards so that the first light of a name is written last and stands: of two
      // lights "lamp" on objects A and B, A is kept. The cameras below follow the same rule.
      for (auto l = raw_.content.lights.rbegin(); l != raw_.content.lights.rend(); ++l) {
        placeOf_[l->name] = l->object;
      }
      for (auto c = raw_.content.cameras.rbegin(); c != raw_.content.cameras.rend(); ++c) {
        placeOf_[c->name] = c->object;
      }
    }
    const auto found = placeOf_.find(node);
    // An empty result means the name is unknown; CamerasLights then counts the camera or light as
    // lost.
    return found == placeOf_.end() ? std::string() : found->second;
  }

  void CamerasLights() {
    std::vector<CameraRecord> cameras;
    std::vector<LightRecord> lights;
    for (const tinygltf::Node& node : model_.nodes) {
      const bool camera = node.camera >= 0 && size_t(node.camera) < model_.cameras.size();
      // A node with neither camera nor light is passed over before the name look-up. One node may
      // carry both, so the camera branch below does not end the turn.
      if (!camera && node.extensions.count("KHR_lights_punctual") == 0) continue;
      const std::string object = ObjectOf(node.name);
      if (node.camera >= 0 && size_t(node.camera) < model_.cameras.size()) {
        const tinygltf::Camera& source = model_.cameras[node.camera];
        if (object.empty()) {
          ++lost_["cameras on nodes that are not kept"];
        } else {
          CameraRecord c;
          c.object = object;
          c.name = source.name;
          // A type other than "orthographic" counts as perspective, and the clip distances below
          // are taken from the projection chosen here.
          c.perspective = source.type != "orthographic";
          c.yfov = source.perspective.yfov;
          c.aspectRatio = source.perspective.aspectRatio;
          c.znear = c.perspective ? source.perspective.znear : source.orthographic.znear;
          c.zfar = c.perspective ? source.perspective.zfar : source.orthographic.zfar;
          c.xmag = source.orthographic.xmag;
          c.ymag = source.orthographic.ymag;
          cameras.push_back(c);
        }
      }
      auto light = node.extensions.find("KHR_lights_punctual");
      if (light != node.extensions.end() && light->second.Has("light")) {
        const int index = light->second.Get("light").GetNumberAsInt();
        if (index < 0 || size_t(index) >= model_.lights.size()) continue;
        const tinygltf::Light& source = model_.lights[index];
        if (object.empty()) {
          ++lost_["lights on nodes that are not kept"];
          continue;
        }
        LightRecord l;
        l.object = object;
        l.name = source.name;
        l.type = source.type;
        // A colour without exactly three components leaves the record's default.
        if (source.color.size() == 3) l.color = {source.color[0], source.color[1], source.color[2]};
        l.intensity = source.intensity;
        l.range = source.range;
        l.innerConeAngle = source.spot.innerConeAngle;
        l.outerConeAngle = source.spot.outerConeAngle;
        lights.push_back(l);
      }
    }
    // Replaced only after the loop, because ObjectOf builds its index from assimp's lists at the
    // first look-up. Empty results replace them too.
    raw_.content.cameras = std::move(cameras);
    raw_.content.lights = std::move(lights);
  }

  void NotKept() {
    auto count = [&](const char* what, size_t n) {
      // Zero is not entered, since indexing the map would create an entry and so a line saying 0.
      if (n) lost_[what] += n;
    };
    auto has = [](const tinygltf::Value& extras, const tinygltf::ExtensionMap& extensions) {
      return extras.Type() != tinygltf::NULL_TYPE || !extensions.empty();
    };
    size_t n = 0;
    for (const auto& t : model_.textures) n += has(t.extras, t.extensions);
    count("extras and extensions of textures", n);
    n = 0;
    for (const auto& i : model_.images) n += has(i.extras, i.extensions);
    count("extras and extensions of images", n);
    n = 0;
    // The "or" yields a single 0 or 1, so a sampler with both a name and extras counts once.
    for (const auto& s : model_.samplers) n += has(s.extras, s.extensions) || !s.name.empty();
    count("names, extras and extensions of samplers", n);
    n = 0;
    for (const auto& s : model_.skins) n += has(s.extras, s.extensions);
    count("extras and extensions of skins", n);
    n = 0;
    for (const auto& c : model_.cameras) n += has(c.extras, c.extensions);
    count("extras and extensions of cameras", n);
    n = 0;
    for (const auto& l : model_.lights) n += has(l.extras, l.extensions);
    count("extras and extensions of lights", n);
    n = 0;
    for (const auto& m : model_.meshes) {
      for (const auto& p : m.primitives) n += has(p.extras, p.extensions);
    }
    count("extras and extensions of mesh primitives", n);
    n = 0;
    for (const auto& a : model_.animations) n += has(a.extras, a.extensions);
    count("extras and extensions of animations", n);
    // Nodes' extras are kept by name, so of several nodes sharing one, a single node counts as
    // kept: three named "arm" add 2 to the tally, three without a name add 3.
    std::map<std::string, int> names;
    for (const auto& node : model_.nodes) {
      if (has(node.extras, node.extensions)) ++names[node.name];
    }
    for (const auto& [name, times] : names) {
      if (times > 1 || name.empty()) {
        lost_["extras and extensions of nodes without a name of their own"] +=
            name.empty() ? times : times - 1;
      }
    }
    // The map is ordered, so the lines come out sorted by their text.
    for (const auto& [what, times] : lost_) {
      notCarried_.push_back(what + ": " + std::to_string(times));
    }
  }

  const tinygltf::Model& model_;
  RawRig& raw_;
  bool indexed_ = false;
  // Node name to object name, filled by ObjectOf; indexed_ records that this was done, so that an
  // empty index is not built again.
  std::unordered_map<std::string, std::string> placeOf_;
  std::vector<std::string>& notCarried_;
  // What was dropped and how often, gathered over the whole run and written out by NotKept.
  std::map<std::string, size_t> lost_;
};

}  // namespace

std::shared_ptr<const tinygltf::Model> LoadGltfSource(const std::string& path,
                                                      std::vector<std::string>& notCarried) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  Folder folder{parent.empty() ? "." : parent.string()};
  tinygltf::TinyGLTF loader;
  // The callbacks get a plain pointer to folder, which must live until the loading below is done.
  loader.SetFsCallbacks({&Exists, &Expand, &Read, &NoWrite, &folder});
  loader.SetImageLoader(&NoDecode, nullptr);
  auto model = std::make_shared<tinygltf::Model>();
  std::string error, warning;
  const std::string bytes = ReadTextFile(path);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // The form is told by the first four bytes, not by the file's extension.
  const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
  const auto [json, jsonSize] = JsonOf(bytes, binary);
  // Has to come before the parse, since the recursion it limits happens inside the loader.
  if (Depth(json, jsonSize) > kMaxGltfDepth) {
    notCarried.push_back(
        "the glTF file's extras, extensions, other scenes and clip interpolations: its document "
        "nests deeper than " +
        std::to_string(kMaxGltfDepth) + " levels, and is not read for them");
    return nullptr;
  }
  const bool read = binary ? loader.LoadBinaryFromMemory(model.get(), &error, &warning, data,
                                                         static_cast<unsigned>(bytes.size()), "")
                           : loader.LoadASCIIFromString(model.get(), &error, &warning, bytes.data(),
                                                        static_cast<unsigned>(bytes.size()), "");
  // The library's message is cut to its first 200 bytes, so that a long one does not swamp the
  // line.
  if (!read) {
    notCarried.push_back(
        "the glTF file's extras, extensions, other scenes and clip interpolations: the glTF "
        "library cannot read it (" +
        Printable(error.substr(0, 200)) + ")");
    return nullptr;
  }
  return model;
}

void ReadGltfSource(const tinygltf::Model& model, RawRig& raw,
                    std::vector<std::string>& notCarried) {
  SourceReader(model, raw, notCarried).Run();
}

}  // namespace orvane::runner
