#include "runner/formats/gltf/GltfContent.h"

#include <map>

#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfKept.h"

namespace orvane::runner {

namespace {

// A full name's last part: the object's own name.
std::string LastName(const std::string& fullName) {
  return fullName.substr(fullName.rfind('.') + 1);
}

std::vector<double> Values(const Eigen::VectorXd& v) { return {v.data(), v.data() + v.size()}; }

class ContentWriter {
 public:
  ContentWriter(tinygltf::Model& model, const SceneContentRecord& content)
      : model_(model), content_(content) {}

  void AddMaterials() {
    for (const ImageRecord& source : content_.images) {
      tinygltf::Image image;
      image.name = source.name;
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
      m.alphaCutoff = source.alphaMode == "MASK" ? source.alphaCutoff : 0.5;
      m.doubleSided = source.doubleSided;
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
        m.occlusionTexture.strength = source.occlusionTexture->scale;
      }
      if (source.emissiveTexture) {
        m.emissiveTexture.index = Texture(*source.emissiveTexture);
        m.emissiveTexture.texCoord = static_cast<int>(source.emissiveTexture->uvSet);
      }
      KeptWrite(source.kept, m.extras, m.extensions);
      model_.materials.push_back(std::move(m));
    }
  }

  void AddCamerasLights(const std::function<int(const std::string&)>& nodeOf) {
    for (const CameraRecord& source : content_.cameras) {
      const int node =
          On(nodeOf(source.object), LastName(source.object) + "_camera", source.offset);
      if (node < 0) continue;
      tinygltf::Camera camera;
      camera.name = source.name;
      if (source.perspective) {
        camera.type = "perspective";
        camera.perspective.yfov = source.yfov;
        camera.perspective.aspectRatio = source.aspectRatio;
        camera.perspective.znear = source.znear;
        camera.perspective.zfar = source.zfar > 0.0 ? source.zfar : source.znear * 1e9;
      } else {
        camera.type = "orthographic";
        camera.orthographic.xmag = source.xmag;
        camera.orthographic.ymag = source.ymag;
        camera.orthographic.znear = source.znear;
        camera.orthographic.zfar = source.zfar;
      }
      model_.nodes[node].camera = static_cast<int>(model_.cameras.size());
      model_.cameras.push_back(std::move(camera));
    }
    for (const LightRecord& source : content_.lights) {
      const int node = On(nodeOf(source.object), LastName(source.object) + "_light", source.offset);
      if (node < 0) continue;
      tinygltf::Light light;
      light.name = source.name;
      light.type = source.type;
      light.color = Values(source.color);
      light.intensity = source.intensity;
      light.range = source.range;
      if (source.type == "spot") {
        light.spot.innerConeAngle = source.innerConeAngle;
        light.spot.outerConeAngle = source.outerConeAngle;
      }
      tinygltf::Value::Object reference;
      reference["light"] = tinygltf::Value(static_cast<int>(model_.lights.size()));
      model_.nodes[node].extensions["KHR_lights_punctual"] = tinygltf::Value(reference);
      model_.lights.push_back(std::move(light));
    }
  }

 private:
  // The node a camera or light goes on: node itself, or a child of it at
  // offset.
  int On(int node, const std::string& name, const Eigen::Affine3d& offset) {
    if (node < 0 || offset.matrix().isIdentity(0.0)) return node;
    tinygltf::Node child;
    child.name = name;
    const Eigen::Matrix4d m = offset.matrix();
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) child.matrix.push_back(m(r, c));
    }
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(child));
    model_.nodes[node].children.push_back(index);
    return index;
  }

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
  std::map<std::tuple<int, int, int, int>, int> samplers_;
  std::map<std::pair<long, int>, int> textures_;
};

}  // namespace

void AddContent(tinygltf::Model& model, const SceneContentRecord& content,
                const std::function<int(const std::string&)>& nodeOf) {
  ContentWriter writer(model, content);
  writer.AddMaterials();
  writer.AddCamerasLights(nodeOf);
  AddKept(model, content.gltf);
}

}  // namespace orvane::runner
