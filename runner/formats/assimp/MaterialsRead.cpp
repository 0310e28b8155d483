/*
 * Turns the materials of an assimp scene into material and image records in the terms of glTF's
 * metallic-roughness model. One MaterialReader makes a single pass: for each material it reads the
 * factors, then fills the texture slots, and each slot asks for its image, which comes from the
 * scene itself or from the rig's folder. Images are shared between materials through a cache keyed
 * by path. What the model cannot hold is gathered by reason during the pass and written to the
 * notes at the end, while an image that cannot be had gives a warning at once.
 */
#include "runner/formats/assimp/MaterialsRead.h"

#include <assimp/GltfMaterial.h>
#include <assimp/commonMetaData.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <cmath>
#include <filesystem>
#include <map>

#include "runner/common/MessageText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

namespace {

// The glTF media type of image bytes, or "" for a type glTF cannot hold.
std::string MimeType(const std::string& bytes) {
  // The type is judged by the leading bytes, not by the file name, so PNG data in a file named
  // .jpg is still image/png.
  if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
  return "";
}

// The glTF wrap mode of an assimp mapping mode.
int WrapMode(int mode) {
  // The numbers are glTF's sampler codes. Decal has no counterpart there and is treated as clamp;
  // a mode not listed repeats, which is glTF's default.
  switch (mode) {
    case aiTextureMapMode_Clamp:
    case aiTextureMapMode_Decal:
      return 33071;
    case aiTextureMapMode_Mirror:
      return 33648;
    default:
      return 10497;
  }
}

// Brings a factor into 0..1 and sets clamped if that changed it: 1.5 gives 1, -0.2 gives 0. NaN
// passes through std::clamp and differs from itself, so it sets clamped too and becomes 1. The
// flag is never cleared here, so one flag can serve all the factors of a material.
double Unit(double value, bool& clamped) {
  const double kept = std::clamp(value, 0.0, 1.0);
  if (kept != value) clamped = true;
  return std::isfinite(kept) ? kept : 1.0;
}

// The texture types the metallic-roughness model has, in the order a
// material's texture is looked for; the first found is taken.
struct TextureSlot {
  // A pointer to the record's field, so that one loop can fill every slot. Where both types are
  // the same, the slot has no second choice.
  std::optional<TextureUseRecord> MaterialRecord::*use;
  aiTextureType types[2];
};
// clang-format off
const TextureSlot kSlots[] = {
  // the material's texture                     assimp's types, first found taken
  {&MaterialRecord::baseColorTexture,          {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}},
  {&MaterialRecord::metallicRoughnessTexture,  {aiTextureType_UNKNOWN, aiTextureType_UNKNOWN}},
  {&MaterialRecord::normalTexture,             {aiTextureType_NORMALS, aiTextureType_NORMAL_CAMERA}},
  {&MaterialRecord::occlusionTexture,          {aiTextureType_LIGHTMAP, aiTextureType_AMBIENT_OCCLUSION}},
  {&MaterialRecord::emissiveTexture,           {aiTextureType_EMISSIVE, aiTextureType_EMISSION_COLOR}},
};
// clang-format on

const char* TypeName(aiTextureType type) {
  // Gives names for the notes to types outside kSlots. A slot's own type can get here too, such as
  // a second diffuse layer, and is then called "other".
  switch (type) {
    case aiTextureType_SPECULAR:
      return "specular";
    case aiTextureType_AMBIENT:
      return "ambient";
    case aiTextureType_HEIGHT:
      return "height";
    case aiTextureType_SHININESS:
      return "shininess";
    case aiTextureType_OPACITY:
      return "opacity";
    case aiTextureType_DISPLACEMENT:
      return "displacement";
    case aiTextureType_REFLECTION:
      return "reflection";
    case aiTextureType_METALNESS:
      return "metalness";
    case aiTextureType_DIFFUSE_ROUGHNESS:
      return "roughness";
    case aiTextureType_SHEEN:
      return "sheen";
    case aiTextureType_CLEARCOAT:
      return "clearcoat";
    case aiTextureType_TRANSMISSION:
      return "transmission";
    default:
      return "other";
  }
}

// Keeps references to the scene, the content and the notes, which must outlive it. It is meant for
// one Run, since a second would append the same materials again.
class MaterialReader {
 public:
  MaterialReader(const aiScene& scene, Assimp::IOSystem* files, const std::string& folder,
                 SceneContentRecord& content, MaterialsReadNotes& notes)
      : scene_(scene), files_(files), folder_(folder), content_(content), notes_(notes) {
    // A scene without metadata, or without a stated source format, counts as not glTF. The rfind
    // at position 0 is a test for the prefix.
    aiString format;
    glTF_ = scene.mMetaData && scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format) &&
            std::string(format.C_Str()).rfind("glTF", 0) == 0;
  }

  void Run() {
    // Records are appended in scene order, one for each material, so the scene's material indices
    // keep their meaning relative to the first one added.
    for (unsigned m = 0; m < scene_.mNumMaterials; ++m) Read(*scene_.mMaterials[m]);
    // Written after all materials are read, so that each reason gives one line with all its names.
    // A material that lost two height textures is counted and named twice.
    for (const auto& [what, names] : lost_) {
      std::string list;
      for (const std::string& name : names) list += (list.empty() ? "" : ", ") + Quote(name);
      notes_.notCarried.push_back(what + ": " + std::to_string(names.size()) + " (" + list + ")");
    }
  }

 private:
  // Builds one record. A property the material does not state leaves the record's own default, so
  // color and value, which are reused throughout, may be used only after a Get that succeeded.
  void Read(const aiMaterial& source) {
    MaterialRecord m;
    aiString name;
    if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m.name = name.C_Str();
    bool clamped = false;
    aiColor4D color;
    float value = 0.0f;
    // Either factor marks the material as metallic-roughness. Only their presence matters here;
    // the values are read again below.
    const bool pbr = source.Get(AI_MATKEY_METALLIC_FACTOR, value) == AI_SUCCESS ||
                     source.Get(AI_MATKEY_ROUGHNESS_FACTOR, value) == AI_SUCCESS;
    if (source.Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS ||
        source.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
      m.baseColor = Eigen::Vector4d(color.r, color.g, color.b, color.a);
    }
    // Outside that model opacity is a separate property and replaces the colour's alpha. An
    // opacity of 0.25 gives alpha 0.25, and if no alpha mode is stated the material becomes BLEND
    // below. This must come before the clamping, which then covers it too.
    if (!pbr && source.Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS) m.baseColor[3] = value;
    for (int k = 0; k < 4; ++k) m.baseColor[k] = Unit(m.baseColor[k], clamped);
    // A material of another model is no metal; glTF's readers give the factor.
    m.metallic = 0.0;
    if (source.Get(AI_MATKEY_METALLIC_FACTOR, value) == AI_SUCCESS) {
      m.metallic = Unit(value, clamped);
    }
    if (source.Get(AI_MATKEY_ROUGHNESS_FACTOR, value) == AI_SUCCESS) {
      m.roughness = Unit(value, clamped);
    }
    if (source.Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS) {
      m.emissive =
          Eigen::Vector3d(Unit(color.r, clamped), Unit(color.g, clamped), Unit(color.b, clamped));
    }
    // One flag covers all factors, so the material is named once however many were out of range.
    if (clamped) lost_["material factors beyond 0..1 (kept at the bound)"].push_back(m.name);
    aiString mode;
    // A stated mode wins over the alpha value: a material that states OPAQUE with alpha 0.5 is not
    // turned into BLEND.
    if (source.Get(AI_MATKEY_GLTF_ALPHAMODE, mode) == AI_SUCCESS) {
      const std::string text = mode.C_Str();
      if (text == "MASK" || text == "BLEND") m.alphaMode = text;
    } else if (m.baseColor[3] < 1.0) {
      m.alphaMode = "BLEND";
    }
    // A negative or non-finite cutoff is ignored and the record keeps its default.
    if (source.Get(AI_MATKEY_GLTF_ALPHACUTOFF, value) == AI_SUCCESS && std::isfinite(value) &&
        value >= 0.0f) {
      m.alphaCutoff = value;
    }
    int twoSided = 0;
    if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) m.doubleSided = twoSided != 0;
    if (!pbr && (source.Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS ||
                 source.Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS)) {
      lost_["specular colours and shininess"].push_back(m.name);
    }
    // The paths taken for slots, which the sweep below checks so as not to report the same picture
    // as lost under another type.
    std::vector<std::string> carried;
    for (const TextureSlot& slot : kSlots) {
      for (aiTextureType type : slot.types) {
        // Only the first texture of a type can fill a slot; the second type is tried only if the
        // first has no texture at all.
        if (source.GetTextureCount(type) == 0) continue;
        aiString path;
        source.GetTexture(type, 0, &path);
        // Noted before the image is loaded: if loading fails, Image gives the warning, and the
        // texture is not also listed as lost.
        carried.push_back(path.C_Str());
        if (path.length == 0) break;  // a slot the reader left unnamed
        m.*slot.use = Use(source, type, path.C_Str(), m.name);
        break;
      }
    }
    // Goes through every texture type for what was not carried. A first texture whose path a slot
    // took is passed over, such as a metalness texture naming the metallic-roughness image.
    // Further layers, k above 0, are reported even if their path is the same.
    for (int t = aiTextureType_DIFFUSE; t <= AI_TEXTURE_TYPE_MAX; ++t) {
      const aiTextureType type = static_cast<aiTextureType>(t);
      for (unsigned k = 0; k < source.GetTextureCount(type); ++k) {
        aiString path;
        source.GetTexture(type, k, &path);
        if (path.length == 0 ||
            (k == 0 && std::count(carried.begin(), carried.end(), path.C_Str())))
          continue;
        lost_[std::string(TypeName(type)) + " textures"].push_back(m.name);
      }
    }
    content_.materials.push_back(std::move(m));
  }

  // Describes how the material uses its first texture of this type, or gives nothing when the
  // image cannot be had, which leaves the slot empty. All keys use index 0, to match the texture
  // whose path was passed in.
  std::optional<TextureUseRecord> Use(const aiMaterial& source, aiTextureType type,
                                      const std::string& path, const std::string& material) {
    TextureUseRecord use;
    use.image = Image(path, material);
    if (use.image < 0) return std::nullopt;
    int value = 0;
    if (source.Get(AI_MATKEY_UVWSRC(type, 0), value) == AI_SUCCESS && value >= 0) {
      use.uvSet = value;
    }
    if (source.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), value) == AI_SUCCESS) {
      use.sampler.wrapS = WrapMode(value);
    }
    if (source.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), value) == AI_SUCCESS) {
      use.sampler.wrapT = WrapMode(value);
    }
    unsigned filter = 0;
    // Only glTF's own filter codes are let through; the mipmap codes 9984 to 9987 are valid for
    // minification alone. Anything else leaves the filter as the record has it.
    if (source.Get(AI_MATKEY_GLTF_MAPPINGFILTER_MAG(type, 0), filter) == AI_SUCCESS &&
        (filter == 9728 || filter == 9729)) {
      use.sampler.magFilter = static_cast<int>(filter);
    }
    if (source.Get(AI_MATKEY_GLTF_MAPPINGFILTER_MIN(type, 0), filter) == AI_SUCCESS &&
        (filter == 9728 || filter == 9729 || (filter >= 9984 && filter <= 9987))) {
      use.sampler.minFilter = static_cast<int>(filter);
    }
    // A glTF source's transforms are read from the file itself
    // (KHR_texture_transform); another format's UV transform is not mapped
    // onto glTF's, whose UV space and pivot differ.
    aiUVTransform transform;
    // An identity transform changes nothing and is not reported.
    if (!glTF_ && source.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == AI_SUCCESS &&
        (transform.mTranslation != aiVector2D(0, 0) || transform.mScaling != aiVector2D(1, 1) ||
         transform.mRotation != 0.0f)) {
      lost_["texture UV transforms"].push_back(material);
    }
    // Scale belongs to normal textures and strength to occlusion textures; both land in the same
    // field. Strength is asked for only when there is no scale.
    float scale = 1.0f;
    if ((source.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(type, 0), scale) == AI_SUCCESS ||
         source.Get(AI_MATKEY_GLTF_TEXTURE_STRENGTH(type, 0), scale) == AI_SUCCESS) &&
        std::isfinite(scale)) {
      use.scale = scale;
    }
    return use;
  }

  // The index of the image path names, read once; -1 with a warning when it
  // cannot be had.
  long Image(const std::string& path, const std::string& material) {
    // Failures are cached as -1 too, so a missing file is tried and warned about once, under the
    // first material that names it.
    auto known = images_.find(path);
    if (known != images_.end()) return known->second;
    ImageRecord image;
    std::string problem;
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.c_str())) {
      image.name = embedded->mFilename.length ? embedded->mFilename.C_Str() : path;
      // In assimp a height of 0 marks a compressed image file held in memory; any other height
      // means decoded texels, which have no file bytes to carry.
      if (embedded->mHeight != 0 || !embedded->pcData) {
        problem = "it is embedded as raw texels, which are not carried";
      } else {
        // For a compressed image mWidth is the size in bytes, not a width in pixels.
        image.bytes.assign(reinterpret_cast<const char*>(embedded->pcData), embedded->mWidth);
      }
    } else {
      image.name = path;
      problem = ReadBeside(path, image.bytes);
    }
    if (problem.empty()) {
      // Applies to embedded images and files alike. An empty file has no signature, so it is
      // turned down here.
      image.mimeType = MimeType(image.bytes);
      if (image.mimeType.empty()) problem = "it is neither PNG nor JPEG, the images glTF holds";
    }
    long index = -1;
    if (problem.empty()) {
      // The index is taken before the append, so it is the new image's place: with two images
      // present it is 2.
      index = static_cast<long>(content_.images.size());
      content_.images.push_back(std::move(image));
    } else {
      notes_.warnings.push_back("texture " + Quote(path) + " of material " + Quote(material) +
                                ": " + problem + "; the material is kept without it");
    }
    images_.emplace(path, index);
    return index;
  }

  // Reads the file path names, relative to the rig's folder, or its last
  // part there (a file saved with another machine's path); "" on success,
  // else what is wrong.
  std::string ReadBeside(const std::string& path, std::string& bytes) const {
    if (!files_) return "the file is not found (a rig read from memory has no folder)";
    std::string name = path;
    // Paths written on Windows use backslashes, which other systems take as part of a name.
    // "textures\skin.png" is tried as textures/skin.png, then as skin.png in the rig's folder.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::filesystem::path relative(name);
    for (const std::filesystem::path& tried : {relative, relative.filename()}) {
      // Joining an absolute path to the folder would drop the folder, so such a path is skipped
      // and only its last part is tried.
      if (tried.empty() || tried.is_absolute()) continue;
      const std::string file = (std::filesystem::path(folder_) / tried).string();
      if (!files_->Exists(file.c_str())) continue;
      Assimp::IOStream* stream = files_->Open(file.c_str(), "rb");
      if (!stream) break;
      bytes.resize(stream->FileSize());
      // The element size is 1, so Read returns a count of bytes that can be compared with the
      // size. The stream is closed before that check, so a short read does not leave it open.
      const size_t read = bytes.empty() ? 0 : stream->Read(bytes.data(), 1, bytes.size());
      files_->Close(stream);
      if (read != bytes.size()) return "it cannot be read";
      return "";
    }
    return "the file is not found beside the rig, or lies outside its folder, is no regular "
           "file or is too big";
  }

  const aiScene& scene_;
  Assimp::IOSystem* files_;
  const std::string folder_;
  SceneContentRecord& content_;
  MaterialsReadNotes& notes_;
  bool glTF_ = false;                                     // the scene was read from glTF
  std::map<std::string, long> images_;                    // by the path materials name
  std::map<std::string, std::vector<std::string>> lost_;  // what: material names
};

}  // namespace

// Appends to content and notes without clearing them. files may be null; then only embedded images
// can be found.
void ReadMaterials(const aiScene& scene, Assimp::IOSystem* files, const std::string& folder,
                   SceneContentRecord& content, MaterialsReadNotes& notes) {
  MaterialReader(scene, files, folder, content, notes).Run();
}

}  // namespace orvane::runner
