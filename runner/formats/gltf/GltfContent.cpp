/*
 * Fills a glTF model with a record's images and materials, then passes the model on for cameras,
 * lights and kept data. Images are appended before materials, and each texture reference of a
 * material goes through a look-up that adds its sampler and texture on first use and gives back
 * the same index afterwards. The record's image and material indices are used as the model's own,
 * which holds only when the model has no images or materials beforehand.
 */
#include "runner/formats/gltf/GltfContent.h"

#include <map>

#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfCamerasLights.h"
#include "runner/formats/gltf/GltfKept.h"

namespace orvane::runner {

namespace {

// Copies the coefficients in order into the plain vector that tinygltf's factor fields take.
std::vector<double> Values(const Eigen::VectorXd& v) { return {v.data(), v.data() + v.size()}; }

// Holds the model and the content by reference, so both must outlive it. One instance has to serve
// all the materials: a second would start with empty maps and add the same samplers and textures
// again.
class ContentWriter {
 public:
  ContentWriter(tinygltf::Model& model, const SceneContentRecord& content)
      : model_(model), content_(content) {}

  void AddMaterials() {
    for (const ImageRecord& source : content_.images) {
      tinygltf::Image image;
      image.name = source.name;
      // glTF requires the MIME type of an image stored in a buffer view, as there is no file name
      // to tell it from.
      image.mimeType = source.mimeType;
      image.bufferView = AddBufferView(model_, source.bytes.data(), source.bytes.size(), 0);
      model_.images.push_back(std::move(image));
    }
    for (const MaterialRecord& source : content_.materials) {
      tinygltf::Material m;
      m.name = source.name;
      m.pbrMetallicRoughness.baseColorFactor = Values(source.baseColor);
      m.pbrMetallicRoughness.metallicFactor = source.metallic;
      m.pbrMetallicRoughness.roughnessFactor = source.roughness;
      m.emissiveFactor = Values(source.emissive);
      m.alphaMode = source.alphaMode;
      // The cutoff has a meaning only in MASK mode. Other modes get glTF's default, so a BLEND
      // material recorded with 0.3 is written with 0.5.
      m.alphaCutoff = source.alphaMode == "MASK" ? source.alphaCutoff : 0.5;
      m.doubleSided = source.doubleSided;
      // A texture that is absent leaves the index at tinygltf's -1, which means none; the same
      // goes for the four below.
      if (source.baseColorTexture) {
        m.pbrMetallicRoughness.baseColorTexture.index = Texture(*source.baseColorTexture);
        m.pbrMetallicRoughness.baseColorTexture.texCoord =
            static_cast<int>(source.baseColorTexture->uvSet);
      }
      if (source.metallicRoughnessTexture) {
        m.pbrMetallicRoughness.metallicRoughnessTexture.index =
            Texture(*source.metallicRoughnessTexture);
        m.pbrMetallicRoughness.metallicRoughnessTexture.texCoord =
            static_cast<int>(source.metallicRoughnessTexture->uvSet);
      }
      if (source.normalTexture) {
        m.normalTexture.index = Texture(*source.normalTexture);
        m.normalTexture.texCoord = static_cast<int>(source.normalTexture->uvSet);
        m.normalTexture.scale = source.normalTexture->scale;
      }
      if (source.occlusionTexture) {
        m.occlusionTexture.index = Texture(*source.occlusionTexture);
        m.occlusionTexture.texCoord = static_cast<int>(source.occlusionTexture->uvSet);
        // The record has one scale field for both uses: the normal texture's scale and, here, the
        // occlusion strength.
        m.occlusionTexture.strength = source.occlusionTexture->scale;
      }
      if (source.emissiveTexture) {
        m.emissiveTexture.index = Texture(*source.emissiveTexture);
        m.emissiveTexture.texCoord = static_cast<int>(source.emissiveTexture->uvSet);
      }
      Transform(source.baseColorTexture, m.pbrMetallicRoughness.baseColorTexture.extensions);
      Transform(source.metallicRoughnessTexture,
                m.pbrMetallicRoughness.metallicRoughnessTexture.extensions);
      Transform(source.normalTexture, m.normalTexture.extensions);
      Transform(source.occlusionTexture, m.occlusionTexture.extensions);
      Transform(source.emissiveTexture, m.emissiveTexture.extensions);
      // These are the material's own extras and extensions; the transforms above sit in the
      // separate extension maps of the texture references.
      KeptWrite(source.kept, m.extras, m.extensions);
      model_.materials.push_back(std::move(m));
    }
  }

 private:
  // A texture reference's transform as glTF's extension for it.
  static void Transform(const std::optional<TextureUseRecord>& use,
                        tinygltf::ExtensionMap& extensions) {
    if (!use || !use->transform) return;
    const TextureTransformRecord& t = *use->transform;
    tinygltf::Value::Object transform;
    transform["offset"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(t.offset.x()), tinygltf::Value(t.offset.y())});
    transform["rotation"] = tinygltf::Value(t.rotation);
    transform["scale"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(t.scale.x()), tinygltf::Value(t.scale.y())});
    // A texCoord in the extension overrides the reference's own, so a negative set is left out and
    // the reference's texCoord stays in force.
    if (t.uvSet >= 0) transform["texCoord"] = tinygltf::Value(static_cast<int>(t.uvSet));
    extensions["KHR_texture_transform"] = tinygltf::Value(std::move(transform));
  }

  // Gives the model's index of the texture for use. emplace offers the list's current size as the
  // new index and, when the key is known, keeps the old one and returns false. From an empty
  // model, image 0 and then image 1 with equal sampler settings give textures 0 and 1, both on
  // sampler 0; image 0 again gives texture 0 and adds nothing.
  int Texture(const TextureUseRecord& use) {
    auto [sampler, newSampler] =
        samplers_.emplace(std::make_tuple(use.sampler.magFilter, use.sampler.minFilter,
                                          use.sampler.wrapS, use.sampler.wrapT),
                          static_cast<int>(model_.samplers.size()));
    if (newSampler) {
      tinygltf::Sampler s;
      s.magFilter = use.sampler.magFilter;
      s.minFilter = use.sampler.minFilter;
      s.wrapS = use.sampler.wrapS;
      s.wrapT = use.sampler.wrapT;
      model_.samplers.push_back(s);
    }
    auto [texture, newTexture] = textures_.emplace(std::make_pair(use.image, sampler->second),
                                                   static_cast<int>(model_.textures.size()));
    if (newTexture) {
      tinygltf::Texture t;
      t.source = static_cast<int>(use.image);
      t.sampler = sampler->second;
      model_.textures.push_back(t);
    }
    return texture->second;
  }

  tinygltf::Model& model_;
  const SceneContentRecord& content_;
  // From magFilter, minFilter, wrapS and wrapT, in that order, to the index in the model.
  std::map<std::tuple<int, int, int, int>, int> samplers_;
  // From image and sampler index to texture index. Equal settings share one sampler index, so the
  // index is enough to tell samplers apart.
  std::map<std::pair<long, int>, int> textures_;
};

}  // namespace

void AddContent(tinygltf::Model& model, const SceneContentRecord& content,
                const std::function<int(const std::string&)>& nodeOf) {
  ContentWriter writer(model, content);
  writer.AddMaterials();
  AddCamerasLights(model, content, nodeOf);
  // Has to follow AddMaterials: it builds extensionsUsed from what the model holds by then,
  // including the materials' texture transforms.
  AddKept(model, content.gltf);
}

}  // namespace orvane::runner
