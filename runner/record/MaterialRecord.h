// Materials in the metallic-roughness model, the textures they use and the
// images those show, as plain values of the record. Samplers use glTF's
// numbers for filters and wrap modes, which every format's modes map to.
#pragma once

#include <Eigen/Core>
#include <optional>
#include <string>
#include <vector>

#include "runner/record/KeptRecord.h"

namespace orvane::runner {

// How a texture is sampled; -1 filters: the reader's choice.
struct SamplerRecord {
  int magFilter = -1;  // 9728 nearest, 9729 linear
  int minFilter = -1;  // also 9984..9987 (mipmaps)
  int wrapS = 10497;   // 33071 clamp, 33648 mirrored repeat, 10497 repeat
  int wrapT = 10497;
  bool operator==(const SamplerRecord& other) const {
    return magFilter == other.magFilter && minFilter == other.minFilter && wrapS == other.wrapS &&
           wrapT == other.wrapT;
  }
};

// One image: its bytes as the file embeds them or as read from the file it
// names, and its media type ("image/png", "image/jpeg"...).
struct ImageRecord {
  std::string name;  // the file name it had, or the embedded image's name
  std::string mimeType;
  std::string bytes;
};

// How a texture reference moves its UV coordinates before it samples, as
// glTF's texture transform extension defines it: uv' = T(offset) x
// R(rotation) x S(scale) x uv, in the image's UV space (v down, rotation
// in radians, counter-clockwise in the image).
struct TextureTransformRecord {
  Eigen::Vector2d offset = Eigen::Vector2d::Zero();
  double rotation = 0.0;
  Eigen::Vector2d scale = Eigen::Vector2d::Ones();
  long uvSet = -1;  // the UV set read instead of the reference's own; -1: its own
};

// A material's use of an image.
struct TextureUseRecord {
  long image = -1;  // index into SceneContentRecord::images
  long uvSet = 0;   // index into the mesh's uvSets
  SamplerRecord sampler;
  double scale = 1.0;  // a normal map's scale, an occlusion map's strength
  std::optional<TextureTransformRecord> transform;  // none: the UVs as they are
};

struct MaterialRecord {
  std::string name;
  Eigen::Vector4d baseColor = Eigen::Vector4d::Ones();  // linear RGBA
  double metallic = 1.0, roughness = 1.0;
  Eigen::Vector3d emissive = Eigen::Vector3d::Zero();
  std::string alphaMode = "OPAQUE";  // "OPAQUE", "MASK" or "BLEND"
  double alphaCutoff = 0.5;          // MASK only
  bool doubleSided = false;
  std::optional<TextureUseRecord> baseColorTexture, metallicRoughnessTexture, normalTexture,
      occlusionTexture, emissiveTexture;
  KeptRecord kept;  // a glTF source's extras and extensions
};

}  // namespace orvane::runner
