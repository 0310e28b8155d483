// What a file holds that the record has no field for, kept as the file's
// own JSON text so that a writer of the same format can put it back: a
// glTF object's "extras" and "extensions".
#pragma once

#include <string>
#include <vector>

namespace orvane::runner {

// A glTF object's extras and extensions, each the JSON text of the value;
// empty: none.
struct KeptRecord {
  std::string extras;
  std::string extensions;
  bool Empty() const { return extras.empty() && extensions.empty(); }
};

// A named thing of the file (node, mesh) and what is kept of it.
struct NamedKeptRecord {
  std::string name;  // as the file names it
  KeptRecord kept;
};

// A scene of the file other than the one the record was made from: its
// name, its root nodes by their names, and what is kept of it.
struct KeptSceneRecord {
  std::string name;
  std::vector<std::string> nodes;
  KeptRecord kept;
};

// Everything kept of a glTF source beside what the record holds.
struct GltfKeptRecord {
  KeptRecord asset;     // the asset object's extras and extensions
  KeptRecord document;  // the top-level extras and extensions (but KHR_lights_punctual)
  KeptRecord scene;     // the default scene's
  std::vector<NamedKeptRecord> nodes, meshes;
  std::vector<KeptSceneRecord> otherScenes;
  std::vector<std::string> extensionsUsed, extensionsRequired;
  std::string copyright;
};

}  // namespace orvane::runner
