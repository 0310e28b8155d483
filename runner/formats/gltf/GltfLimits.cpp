#include "runner/formats/gltf/GltfLimits.h"

#include <cmath>
#include <sstream>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/NameCheck.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

namespace {

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The first of mesh's envelope weights glTF cannot hold (its weights are
// from 0), as the rest of a message; empty when there is none.
std::string NegativeWeight(const MeshRecord& mesh) {
  for (const EnvelopeRecord& envelope : mesh.envelopes) {
    const size_t count = envelope.deformers.size();
    for (size_t i = 0; i < envelope.weights.size(); ++i) {
      if (envelope.weights[i] >= 0.0) continue;
      return "point " + std::to_string(i / count) + " has the weight " +
             Number(envelope.weights[i]) + " for " + Quote(envelope.deformers[i % count]) +
             ", and glTF's weights are from 0";
    }
  }
  return {};
}

// The first of mesh's deformers that the writer gives no joint node: the
// scene root, or a skinned mesh (itself or another), which stands on a
// root node of its own outside every skeleton.
std::string NodelessDeformer(const MeshRecord& mesh, const SceneRecord& record,
                             const SceneNames& names) {
  for (const EnvelopeRecord& envelope : mesh.envelopes) {
    for (const std::string& deformer : envelope.deformers) {
      if (deformer == kSceneRootName) {
        return "its deformer " + Quote(deformer) + " is the scene root, which is no joint";
      }
      auto it = names.declared.find(deformer);
      if (it == names.declared.end()) continue;
      const ObjectRecord& owner = record.objects[it->second.object];
      if (owner.kind != ObjectKind::kMesh || owner.mesh.envelopes.empty()) continue;
      return "its deformer " + Quote(deformer) +
             " is a skinned mesh, which glTF stands on a node of its own outside the skeleton";
    }
  }
  return {};
}

// The first colour glTF cannot hold (its colours are from 0 to 1).
std::string ColorOutOfRange(const MeshAttributesRecord& attributes) {
  for (const ColorSetRecord& set : attributes.colorSets) {
    for (size_t p = 0; p < set.values.size(); ++p) {
      for (int c = 0; c < 4; ++c) {
        const double value = set.values[p][c];
        if (value >= 0.0 && value <= 1.0) continue;
        return "colour set " + Quote(set.name) + ", point " + std::to_string(p) + " has " +
               Number(value) + ", and glTF's colours are from 0 to 1";
      }
    }
  }
  return {};
}

// The first texture of a material on mesh that reads a UV set the mesh
// lacks: glTF's texture reads the primitive's own TEXCOORD_n.
std::string MissingUvSet(const MeshRecord& mesh, const std::vector<MaterialRecord>& materials) {
  const MeshAttributesRecord& a = mesh.attributes;
  std::vector<bool> seen(materials.size(), false);
  for (long m : a.faceMaterials) {
    if (m < 0 || static_cast<size_t>(m) >= materials.size() || seen[m]) continue;
    seen[m] = true;
    const MaterialRecord& material = materials[m];
    const std::pair<const char*, const std::optional<TextureUseRecord>*> textures[] = {
        {"baseColorTexture", &material.baseColorTexture},
        {"metallicRoughnessTexture", &material.metallicRoughnessTexture},
        {"normalTexture", &material.normalTexture},
        {"occlusionTexture", &material.occlusionTexture},
        {"emissiveTexture", &material.emissiveTexture}};
    for (const auto& [key, use] : textures) {
      if (!*use) continue;
      const TextureUseRecord& texture = **use;
      const long set = texture.transform && texture.transform->uvSet >= 0 ? texture.transform->uvSet
                                                                          : texture.uvSet;
      if (set >= 0 && static_cast<size_t>(set) < a.uvSets.size()) continue;
      return "material " + Quote(material.name) + "'s " + key + " reads UV set " +
             std::to_string(set) + ", and the mesh has " + std::to_string(a.uvSets.size());
    }
  }
  return {};
}

// The checks of both, the mesh attributes' only with attributes.
void CheckMeshes(const SceneRecord& record, const std::string& source, bool attributes) {
  const SceneNames names = ResolveNames(record, source);
  for (size_t i = 0; i < record.objects.size(); ++i) {
    const ObjectRecord& object = record.objects[i];
    if (object.kind != ObjectKind::kMesh) continue;
    const MeshRecord& mesh = object.mesh;
    const std::string cannot = "cannot save " + names.fullName[i] + " as glTF: ";
    if (mesh.envelopes.size() > 1) {
      throw InputError(cannot + "a glTF mesh holds one skin, and this mesh has " +
                       std::to_string(mesh.envelopes.size()) +
                       " envelopes that deform it one after the other (write .json to keep them)");
    }
    std::string why = NodelessDeformer(mesh, record, names);
    if (why.empty()) why = NegativeWeight(mesh);
    if (attributes && why.empty()) why = ColorOutOfRange(mesh.attributes);
    if (attributes && why.empty()) why = MissingUvSet(mesh, record.content.materials);
    if (attributes && why.empty() && !mesh.attributes.tangents.empty() &&
        mesh.attributes.normals.empty())
      why = "it has tangents but no normals, and glTF ignores tangents without normals";
    if (!why.empty()) throw InputError(cannot + why + " (write .json to keep it)");
  }
}

}  // namespace

void CheckGltfSkinLimits(const SceneRecord& record, const std::string& source) {
  CheckMeshes(record, source, false);
}

void CheckGltfLimits(const SceneRecord& record, const std::string& source) {
  CheckMeshes(record, source, true);
  // glTF's key times start at 0; a clip keyed before it (an FBX take's
  // pre-roll) has no glTF form that keeps its times.
  for (const ClipRecord& clip : record.clips) {
    for (const ChannelRecord& channel : clip.channels) {
      if (channel.times.empty() || channel.times.front() >= 0) continue;
      std::ostringstream first;
      first << channel.times.front();
      throw InputError(source + ": cannot save as glTF: clip " + Quote(clip.name) +
                       " has keys before 0 s (the first at " + first.str() + " s, on " +
                       Quote(channel.target) +
                       "), and glTF's key times are from 0 (write .json "
                       "to keep them)");
    }
  }
  for (const ObjectRecord& object : record.objects) {
    if (object.kind == ObjectKind::kMesh && !object.mesh.envelopes.empty()) return;
  }
  throw InputError(source +
                   ": cannot save as glTF: no mesh has an envelope, and a glTF file's skeleton is "
                   "read back from its skins (write .json to keep it)");
}

}  // namespace orvane::runner
