/*
 * Converts a scene's content (images, materials, cameras, lights and data kept from glTF) and a
 * mesh's attributes between JSON and their records. Each writer has a reader of the same shape:
 * the writer leaves out empty parts, and the reader takes a missing optional key as the record's
 * default but refuses unknown keys and missing required ones. References between parts are
 * positions in lists, so images are read before the materials that index them, and face materials
 * are checked against the material list by a separate pass over the whole record. Faults leave
 * through Fail with the place and field named.
 */
#include "runner/formats/json/ContentJson.h"

#include "runner/common/Base64.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/PoseJson.h"

namespace orvane::runner {

namespace {

// N is fixed at compile time, and ReadVector demands the same N, so a vector written with one size
// must be read with that size.
template <int N>
Json Vector(const Eigen::Matrix<double, N, 1>& v) {
  Json list = Json::array();
  for (int k = 0; k < N; ++k) list.push_back(v[k]);
  return list;
}

template <int N>
Json Vectors(const std::vector<Eigen::Matrix<double, N, 1>>& values) {
  // Starting from an array rather than a default Json makes an empty list come out as [] and not
  // as null.
  Json list = Json::array();
  for (const auto& v : values) list.push_back(Vector<N>(v));
  return list;
}

// The length must match exactly: a colour of three numbers where N is 4 is refused, not padded.
template <int N>
Eigen::Matrix<double, N, 1> ReadVector(const Json& value, const std::string& where,
                                       const std::string& field) {
  if (!value.is_array() || value.size() != N) {
    Fail(where, field + " must be an array of " + std::to_string(N) + " numbers");
  }
  Eigen::Matrix<double, N, 1> v;
  for (int k = 0; k < N; ++k) v[k] = ReadNumber(value[k], where, field);
  return v;
}

template <int N>
std::vector<Eigen::Matrix<double, N, 1>> ReadVectors(const Json& value, size_t count,
                                                     const std::string& where,
                                                     const std::string& field) {
  // The length is compared with the caller's count before anything is reserved or read, so entry i
  // of the result belongs to point i.
  if (!value.is_array() || value.size() != count) {
    Fail(where, field + " must be an array of " + std::to_string(count) + " entries, one a point");
  }
  std::vector<Eigen::Matrix<double, N, 1>> values;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    values.push_back(ReadVector<N>(value[i], where, field + " entry " + std::to_string(i)));
  }
  return values;
}

// Both parts are stored as JSON strings, not as nested JSON, and ReadKept takes them back as
// strings. When both are empty the result is {}, which ReadKept accepts, so callers may write it
// where "kept" is required.
Json Kept(const KeptRecord& kept) {
  Json value = Json::object();
  if (!kept.extras.empty()) value["extras"] = kept.extras;
  if (!kept.extensions.empty()) value["extensions"] = kept.extensions;
  return value;
}

// Either part may be missing and then stays as KeptRecord starts it. Faults in both parts are
// reported under the same field name.
KeptRecord ReadKept(const Json& value, const std::string& where, const std::string& field) {
  CheckObject(value, where, field, {"extras", "extensions"});
  KeptRecord kept;
  if (const Json* v = Member(value, "extras")) kept.extras = ReadString(*v, where, field);
  if (const Json* v = Member(value, "extensions")) kept.extensions = ReadString(*v, where, field);
  return kept;
}

// clang-format off
struct TextureSlot { const char* key; std::optional<TextureUseRecord> MaterialRecord::*use; };
// Pairs each key with a pointer to the material's member, so that WriteMaterial and ReadMaterial
// walk the same list and cannot mix up slots. A slot added here must also join the allowed keys in
// ReadMaterial, or that function refuses files that WriteMaterial made.
const TextureSlot kTextureSlots[] = {
  // key in the scene file        the material's texture
  {"baseColorTexture",            &MaterialRecord::baseColorTexture},
  {"metallicRoughnessTexture",    &MaterialRecord::metallicRoughnessTexture},
  {"normalTexture",               &MaterialRecord::normalTexture},
  {"occlusionTexture",            &MaterialRecord::occlusionTexture},
  {"emissiveTexture",             &MaterialRecord::emissiveTexture},
};
// clang-format on

Json WriteMaterial(const MaterialRecord& m) {
  Json value{{"name", m.name},
             {"baseColor", Vector<4>(m.baseColor)},
             {"metallic", m.metallic},
             {"roughness", m.roughness},
             {"emissive", Vector<3>(m.emissive)},
             {"alphaMode", m.alphaMode},
             {"alphaCutoff", m.alphaCutoff},
             {"doubleSided", m.doubleSided}};
  // A slot without a texture writes no key at all, which ReadMaterial turns back into an empty
  // optional.
  for (const TextureSlot& slot : kTextureSlots) {
    const std::optional<TextureUseRecord>& use = m.*slot.use;
    if (!use) continue;
    // The sampler is written as a plain array, so its order (magFilter, minFilter, wrapS, wrapT)
    // is part of the format; ReadMaterial assigns the four numbers by position.
    value[slot.key] = Json{
        {"image", use->image},
        {"uvSet", use->uvSet},
        {"sampler",
         {use->sampler.magFilter, use->sampler.minFilter, use->sampler.wrapS, use->sampler.wrapT}},
        {"scale", use->scale}};
    if (use->transform) {
      const TextureTransformRecord& t = *use->transform;
      Json transform{
          {"offset", Vector<2>(t.offset)}, {"rotation", t.rotation}, {"scale", Vector<2>(t.scale)}};
      // A negative uvSet means the transform names no set of its own. It is expressed by leaving
      // the key out, as the reader takes the value through ReadIndex.
      if (t.uvSet >= 0) transform["uvSet"] = t.uvSet;
      value[slot.key]["transform"] = transform;
    }
  }
  if (!m.kept.Empty()) value["kept"] = Kept(m.kept);
  return value;
}

// images is the number of images already read and serves as the limit for each texture's image
// index. The plain factors are required even when they hold default values, as WriteMaterial
// writes them unconditionally; only the textures and "kept" may be missing.
MaterialRecord ReadMaterial(const Json& value, size_t images, const std::string& where) {
  CheckObject(value, where, "a material",
              {"name", "baseColor", "metallic", "roughness", "emissive", "alphaMode", "alphaCutoff",
               "doubleSided", "baseColorTexture", "metallicRoughnessTexture", "normalTexture",
               "occlusionTexture", "emissiveTexture", "kept"});
  MaterialRecord m;
  m.name = ReadString(Required(value, "name", where), where, "\"name\"");
  m.baseColor = ReadVector<4>(Required(value, "baseColor", where), where, "\"baseColor\"");
  m.metallic = ReadNumber(Required(value, "metallic", where), where, "\"metallic\"");
  m.roughness = ReadNumber(Required(value, "roughness", where), where, "\"roughness\"");
  m.emissive = ReadVector<3>(Required(value, "emissive", where), where, "\"emissive\"");
  m.alphaMode = ReadString(Required(value, "alphaMode", where), where, "\"alphaMode\"");
  // The comparison is exact, so "mask" in lower case is refused.
  if (m.alphaMode != "OPAQUE" && m.alphaMode != "MASK" && m.alphaMode != "BLEND") {
    Fail(where, "\"alphaMode\" must be OPAQUE, MASK or BLEND");
  }
  m.alphaCutoff = ReadNumber(Required(value, "alphaCutoff", where), where, "\"alphaCutoff\"");
  m.doubleSided = ReadBool(Required(value, "doubleSided", where), where, "\"doubleSided\"");
  for (const TextureSlot& slot : kTextureSlots) {
    const Json* use = Member(value, slot.key);
    if (!use) continue;
    const std::string field = std::string("\"") + slot.key + "\"";
    CheckObject(*use, where, field, {"image", "uvSet", "sampler", "scale", "transform"});
    TextureUseRecord t;
    t.image = ReadIndex(Required(*use, "image", where), images, where, field + " image");
    // The limit of 8 applies to the set named here and to the one in the transform below. Whether
    // the mesh using the material has that set is not checked here.
    t.uvSet = ReadIndex(Required(*use, "uvSet", where), 8, where, field + " UV set");
    const Eigen::Vector4d s = ReadVector<4>(Required(*use, "sampler", where), where, field);
    t.sampler = {int(s[0]), int(s[1]), int(s[2]), int(s[3])};
    t.scale = ReadNumber(Required(*use, "scale", where), where, field + " scale");
    if (const Json* transform = Member(*use, "transform")) {
      const std::string at = field + " transform";
      CheckObject(*transform, where, at, {"offset", "rotation", "scale", "uvSet"});
      TextureTransformRecord r;
      r.offset = ReadVector<2>(Required(*transform, "offset", where), where, at + " offset");
      r.rotation = ReadNumber(Required(*transform, "rotation", where), where, at + " rotation");
      r.scale = ReadVector<2>(Required(*transform, "scale", where), where, at + " scale");
      // Left alone when the key is missing, so the record's initial value stands for "no set of
      // its own", the case the writer marks by omission.
      if (const Json* set = Member(*transform, "uvSet")) {
        r.uvSet = ReadIndex(*set, 8, where, at + " UV set");
      }
      t.transform = r;
    }
    // Assigning through the member pointer fills the optional of the slot being walked; it happens
    // only after the whole entry has passed its checks.
    m.*slot.use = t;
  }
  if (const Json* kept = Member(value, "kept")) m.kept = ReadKept(*kept, where, "\"kept\"");
  return m;
}

// Camera and light offsets share the pose format of the scene file, which is why ReadContentJson
// reads them back with ReadPose.
Json WriteOffset(const Eigen::Affine3d& offset) { return WritePose(offset); }

}  // namespace

// True only when none of the listed parts holds anything. The list is kept by hand: a field added
// to the content or to its glTF part must be added here, or a record holding nothing else would
// still count as empty.
bool EmptyContent(const SceneContentRecord& c) {
  const GltfKeptRecord& g = c.gltf;
  return c.materials.empty() && c.images.empty() && c.cameras.empty() && c.lights.empty() &&
         g.asset.Empty() && g.document.Empty() && g.scene.Empty() && g.nodes.empty() &&
         g.meshes.empty() && g.otherScenes.empty() && g.extensionsUsed.empty() &&
         g.extensionsRequired.empty() && g.copyright.empty();
}

// Only what the mesh has is written, so a mesh without attributes gives {}. Per-point lists are
// written as they stand; their lengths are not compared with the mesh here, though
// ReadMeshAttributesJson will insist on them.
Json WriteMeshAttributesJson(const MeshAttributesRecord& a) {
  Json value = Json::object();
  if (!a.meshName.empty()) value["meshName"] = a.meshName;
  if (a.pointsPerCorner) value["pointsPerCorner"] = true;
  if (!a.normals.empty()) value["normals"] = Vectors<3>(a.normals);
  if (!a.tangents.empty()) value["tangents"] = Vectors<4>(a.tangents);
  if (!a.uvSets.empty()) {
    Json sets = Json::array();
    for (const UvSetRecord& s : a.uvSets)
      sets.push_back({{"name", s.name}, {"values", Vectors<2>(s.values)}});
    value["uvSets"] = sets;
  }
  if (!a.colorSets.empty()) {
    Json sets = Json::array();
    for (const ColorSetRecord& s : a.colorSets) {
      sets.push_back({{"name", s.name}, {"values", Vectors<4>(s.values)}});
    }
    value["colorSets"] = sets;
  }
  if (!a.morphTargets.empty()) {
    Json targets = Json::array();
    for (const MorphTargetRecord& t : a.morphTargets) {
      // Name, weight and positions are written even at their defaults because the reader requires
      // them; normals are the one optional part of a target.
      Json target{{"name", t.name}, {"weight", t.weight}, {"positions", Vectors<3>(t.positions)}};
      if (!t.normals.empty()) target["normals"] = Vectors<3>(t.normals);
      targets.push_back(target);
    }
    value["morphTargets"] = targets;
  }
  if (!a.faceMaterials.empty()) value["faceMaterials"] = a.faceMaterials;
  return value;
}

// points and polygons must be the counts of the mesh the attributes belong to, so the caller needs
// the mesh's geometry first. Normals, tangents, set values and morph target lists must each hold
// exactly points entries, while faceMaterials must hold polygons entries.
MeshAttributesRecord ReadMeshAttributesJson(const Json& value, size_t points, size_t polygons,
                                            const std::string& where) {
  CheckObject(value, where, "\"attributes\"",
              {"meshName", "pointsPerCorner", "normals", "tangents", "uvSets", "colorSets",
               "morphTargets", "faceMaterials"});
  MeshAttributesRecord a;
  if (const Json* v = Member(value, "meshName")) a.meshName = ReadString(*v, where, "\"meshName\"");
  if (const Json* v = Member(value, "pointsPerCorner")) {
    a.pointsPerCorner = ReadBool(*v, where, "\"pointsPerCorner\"");
  }
  if (const Json* v = Member(value, "normals"))
    a.normals = ReadVectors<3>(*v, points, where, "\"normals\"");
  if (const Json* v = Member(value, "tangents")) {
    a.tangents = ReadVectors<4>(*v, points, where, "\"tangents\"");
    for (size_t p = 0; p < a.tangents.size(); ++p) {
      // An exact comparison is right here since w is a sign and not a measurement: 1 and -1 pass,
      // while 0, 0.999 and NaN are refused.
      if (a.tangents[p][3] == 1.0 || a.tangents[p][3] == -1.0) continue;
      Fail(where, "\"tangents\" entry " + std::to_string(p) +
                      ": w, the sign of the bitangent, must be 1 or -1");
    }
  }
  // Shared walk over the three optional lists of sets. A missing key leaves the record's list
  // empty, and each entry gets a field text with its position, such as "uvSets" entry 0, for its
  // messages. The parameter read is auto because each caller passes a lambda of its own type.
  auto sets = [&](const char* key, auto read) {
    const Json* v = Member(value, key);
    if (!v) return;
    if (!v->is_array()) Fail(where, std::string("\"") + key + "\" must be an array");
    for (size_t s = 0; s < v->size(); ++s) {
      const std::string field = std::string("\"") + key + "\" entry " + std::to_string(s);
      read((*v)[s], field);
    }
  };
  sets("uvSets", [&](const Json& set, const std::string& field) {
    CheckObject(set, where, field, {"name", "values"});
    a.uvSets.push_back({ReadString(Required(set, "name", where), where, field + " name"),
                        ReadVectors<2>(Required(set, "values", where), points, where, field)});
  });
  sets("colorSets", [&](const Json& set, const std::string& field) {
    CheckObject(set, where, field, {"name", "values"});
    a.colorSets.push_back({ReadString(Required(set, "name", where), where, field + " name"),
                           ReadVectors<4>(Required(set, "values", where), points, where, field)});
  });
  sets("morphTargets", [&](const Json& t, const std::string& field) {
    CheckObject(t, where, field, {"name", "weight", "positions", "normals"});
    MorphTargetRecord target;
    target.name = ReadString(Required(t, "name", where), where, field + " name");
    target.weight = ReadNumber(Required(t, "weight", where), where, field + " weight");
    target.positions = ReadVectors<3>(Required(t, "positions", where), points, where, field);
    // With the key missing, the target's normals stay empty; with it present, they must cover each
    // point just as the positions do.
    if (const Json* n = Member(t, "normals"))
      target.normals = ReadVectors<3>(*n, points, where, field);
    a.morphTargets.push_back(std::move(target));
  });
  if (const Json* v = Member(value, "faceMaterials")) {
    if (!v->is_array() || v->size() != polygons) {
      Fail(where, "\"faceMaterials\" must be an array of one material index a polygon");
    }
    for (const Json& m : *v) {
      // The type test comes first because reading a string or an array as a number would throw the
      // JSON library's own error instead of one with a place. The upper bound is coarse, as the
      // number of materials is unknown here; it keeps the value within a 32-bit long.
      // CheckFaceMaterialsJson compares with the real count.
      if (!m.is_number_integer() || m.get<long long>() < -1 || m.get<long long>() > 1000000000) {
        Fail(where, "\"faceMaterials\" entries must be material indices, or -1 for none");
      }
      a.faceMaterials.push_back(static_cast<long>(m.get<long long>()));
    }
  }
  return a;
}

// Needs a record whose objects and materials are both in place, because the limit is the final
// number of materials. ReadMeshAttributesJson sees only one mesh and cannot make this check.
void CheckFaceMaterialsJson(const SceneRecord& record, const std::string& source) {
  const size_t materials = record.content.materials.size();
  for (const ObjectRecord& object : record.objects) {
    const std::vector<long>& faces = object.mesh.attributes.faceMaterials;
    for (size_t f = 0; f < faces.size(); ++f) {
      // Negative entries, meaning no material, are passed first, so the cast to size_t never sees
      // one. With 2 materials, entries -1, 0 and 1 pass and 2 fails.
      if (faces[f] < 0 || static_cast<size_t>(faces[f]) < materials) continue;
      Fail(ObjectWhere(source, object.name),
           "\"faceMaterials\" entry " + std::to_string(f) + " is " + std::to_string(faces[f]) +
               ", but the content has " + std::to_string(materials) + " materials");
    }
  }
}

// Each section is written only when it holds something, so empty content gives {}. The order
// inside "images" and "materials" must be kept: texture uses and face materials refer to entries
// by position, and sorting either list would redirect them.
Json WriteContentJson(const SceneContentRecord& c) {
  Json value = Json::object();
  if (!c.images.empty()) {
    Json images = Json::array();
    for (const ImageRecord& i : c.images) {
      // JSON strings cannot carry arbitrary bytes, so the image data goes through Base64; the
      // reader decodes it with BytesOfBase64.
      images.push_back(
          {{"name", i.name}, {"mimeType", i.mimeType}, {"base64", Base64Text(i.bytes)}});
    }
    value["images"] = images;
  }
  if (!c.materials.empty()) {
    Json materials = Json::array();
    for (const MaterialRecord& m : c.materials) materials.push_back(WriteMaterial(m));
    value["materials"] = materials;
  }
  if (!c.cameras.empty()) {
    Json cameras = Json::array();
    for (const CameraRecord& k : c.cameras) {
      // The fields for both kinds of projection are written whatever "perspective" says, because
      // ReadContentJson requires them all.
      cameras.push_back({{"object", k.object},
                         {"name", k.name},
                         {"perspective", k.perspective},
                         {"yfov", k.yfov},
                         {"aspectRatio", k.aspectRatio},
                         {"znear", k.znear},
                         {"zfar", k.zfar},
                         {"xmag", k.xmag},
                         {"ymag", k.ymag},
                         {"offset", WriteOffset(k.offset)}});
    }
    value["cameras"] = cameras;
  }
  if (!c.lights.empty()) {
    Json lights = Json::array();
    for (const LightRecord& l : c.lights) {
      // The cone angles are written for each type of light, not just for spots, and the reader
      // demands them in the same way.
      lights.push_back({{"object", l.object},
                        {"name", l.name},
                        {"type", l.type},
                        {"color", Vector<3>(l.color)},
                        {"intensity", l.intensity},
                        {"range", l.range},
                        {"innerConeAngle", l.innerConeAngle},
                        {"outerConeAngle", l.outerConeAngle},
                        {"offset", WriteOffset(l.offset)}});
    }
    value["lights"] = lights;
  }
  // Collected in an object of its own first, so that "gltf" can be left out when none of its parts
  // was written.
  const GltfKeptRecord& g = c.gltf;
  Json gltf = Json::object();
  if (!g.asset.Empty()) gltf["asset"] = Kept(g.asset);
  if (!g.document.Empty()) gltf["document"] = Kept(g.document);
  if (!g.scene.Empty()) gltf["scene"] = Kept(g.scene);
  // Nodes and meshes keep their data in lists of the same type, so one loop over pointers serves
  // both without copying them. Entries are tied to their node or mesh by name, not by position.
  for (const auto& [key, list] : {std::pair{"nodes", &g.nodes}, std::pair{"meshes", &g.meshes}}) {
    if (list->empty()) continue;
    Json named = Json::array();
    for (const NamedKeptRecord& n : *list)
      named.push_back({{"name", n.name}, {"kept", Kept(n.kept)}});
    gltf[key] = named;
  }
  if (!g.otherScenes.empty()) {
    Json scenes = Json::array();
    for (const KeptSceneRecord& s : g.otherScenes) {
      // "kept" is written here even when empty, as {}, because the reader requires the key for
      // other scenes.
      scenes.push_back({{"name", s.name}, {"nodes", s.nodes}, {"kept", Kept(s.kept)}});
    }
    gltf["otherScenes"] = scenes;
  }
  if (!g.extensionsUsed.empty()) gltf["extensionsUsed"] = g.extensionsUsed;
  if (!g.extensionsRequired.empty()) gltf["extensionsRequired"] = g.extensionsRequired;
  if (!g.copyright.empty()) gltf["copyright"] = g.copyright;
  if (!gltf.empty()) value["gltf"] = gltf;
  return value;
}

// Sections are looked up by key, so their order in the file does not matter; the order of reading
// below does. Names of objects that cameras and lights refer to are taken as they come and not
// looked up here.
SceneContentRecord ReadContentJson(const Json& value, const std::string& source) {
  const std::string where = source + ": content";
  CheckObject(value, source, "\"content\"", {"images", "materials", "cameras", "lights", "gltf"});
  SceneContentRecord c;
  // Tells a missing section, which gives null and is skipped, from one of the wrong type, which
  // fails.
  auto list = [&](const char* key) -> const Json* {
    const Json* v = Member(value, key);
    if (v && !v->is_array()) Fail(where, std::string("\"") + key + "\" must be an array");
    return v;
  };
  if (const Json* images = list("images")) {
    for (const Json& i : *images) {
      CheckObject(i, where, "an image", {"name", "mimeType", "base64"});
      ImageRecord image;
      image.name = ReadString(Required(i, "name", where), where, "an image's \"name\"");
      image.mimeType = ReadString(Required(i, "mimeType", where), where, "\"mimeType\"");
      const std::string text = ReadString(Required(i, "base64", where), where, "\"base64\"");
      // Decodes straight into the image; on failure the whole read ends, so a partly filled image
      // never reaches the list.
      if (!BytesOfBase64(text, image.bytes))
        Fail(where, "image " + Quote(image.name) + ": bad base64");
      c.images.push_back(std::move(image));
    }
  }
  if (const Json* materials = list("materials")) {
    // c.images is complete by now, and its size bounds the image indices of each material. Reading
    // materials before images would leave that limit at 0.
    for (const Json& m : *materials) c.materials.push_back(ReadMaterial(m, c.images.size(), where));
  }
  if (const Json* cameras = list("cameras")) {
    for (const Json& k : *cameras) {
      CheckObject(k, where, "a camera",
                  {"object", "name", "perspective", "yfov", "aspectRatio", "znear", "zfar", "xmag",
                   "ymag", "offset"});
      CameraRecord camera;
      camera.object = ReadString(Required(k, "object", where), where, "a camera's \"object\"");
      camera.name = ReadString(Required(k, "name", where), where, "a camera's \"name\"");
      camera.perspective = ReadBool(Required(k, "perspective", where), where, "\"perspective\"");
      // Pairs each key with the address of its field, so key and target stay side by side. All six
      // are required, also those the camera's own projection does not use, to match what the
      // writer gives.
      for (auto [key, field] : {std::pair{"yfov", &camera.yfov},
                                {"aspectRatio", &camera.aspectRatio},
                                {"znear", &camera.znear},
                                {"zfar", &camera.zfar},
                                {"xmag", &camera.xmag},
                                {"ymag", &camera.ymag}}) {
        *field = ReadNumber(Required(k, key, where), where, std::string("\"") + key + "\"");
      }
      camera.offset = ReadPose(Required(k, "offset", where), where, "\"offset\"");
      c.cameras.push_back(camera);
    }
  }
  if (const Json* lights = list("lights")) {
    for (const Json& l : *lights) {
      CheckObject(l, where, "a light",
                  {"object", "name", "type", "color", "intensity", "range", "innerConeAngle",
                   "outerConeAngle", "offset"});
      LightRecord light;
      light.object = ReadString(Required(l, "object", where), where, "a light's \"object\"");
      light.name = ReadString(Required(l, "name", where), where, "a light's \"name\"");
      light.type = ReadString(Required(l, "type", where), where, "a light's \"type\"");
      // Exact lower-case names only; a type added here needs its name in the message as well.
      if (light.type != "point" && light.type != "spot" && light.type != "directional") {
        Fail(where, "a light's \"type\" must be point, spot or directional");
      }
      light.color = ReadVector<3>(Required(l, "color", where), where, "\"color\"");
      // Required for each type, so a point light must carry cone angles too. Ranges are not judged
      // here: a negative intensity is not refused by this loop.
      for (auto [key, field] : {std::pair{"intensity", &light.intensity},
                                {"range", &light.range},
                                {"innerConeAngle", &light.innerConeAngle},
                                {"outerConeAngle", &light.outerConeAngle}}) {
        *field = ReadNumber(Required(l, key, where), where, std::string("\"") + key + "\"");
      }
      light.offset = ReadPose(Required(l, "offset", where), where, "\"offset\"");
      c.lights.push_back(light);
    }
  }
  // The section and each of its parts are optional, mirroring the writer, which drops whatever is
  // empty.
  if (const Json* gltf = Member(value, "gltf")) {
    CheckObject(*gltf, where, "\"gltf\"",
                {"asset", "document", "scene", "nodes", "meshes", "otherScenes", "extensionsUsed",
                 "extensionsRequired", "copyright"});
    GltfKeptRecord& g = c.gltf;
    if (const Json* v = Member(*gltf, "asset")) g.asset = ReadKept(*v, where, "\"asset\"");
    if (const Json* v = Member(*gltf, "document")) g.document = ReadKept(*v, where, "\"document\"");
    if (const Json* v = Member(*gltf, "scene")) g.scene = ReadKept(*v, where, "\"scene\"");
    // The key doubles as the description in CheckObject's message. out points into c.gltf, so
    // pushing to it fills the record directly.
    for (auto [key, out] : {std::pair{"nodes", &g.nodes}, std::pair{"meshes", &g.meshes}}) {
      const Json* v = Member(*gltf, key);
      if (!v) continue;
      if (!v->is_array()) Fail(where, std::string("\"") + key + "\" must be an array");
      for (const Json& n : *v) {
        CheckObject(n, where, key, {"name", "kept"});
        out->push_back({ReadString(Required(n, "name", where), where, "\"name\""),
                        ReadKept(Required(n, "kept", where), where, "\"kept\"")});
      }
    }
    if (const Json* v = Member(*gltf, "otherScenes")) {
      if (!v->is_array()) Fail(where, "\"otherScenes\" must be an array");
      for (const Json& s : *v) {
        CheckObject(s, where, "a scene", {"name", "nodes", "kept"});
        KeptSceneRecord scene;
        scene.name = ReadString(Required(s, "name", where), where, "\"name\"");
        const Json& nodes = Required(s, "nodes", where);
        if (!nodes.is_array()) Fail(where, "a scene's \"nodes\" must be an array of names");
        // The nodes of a kept scene are names rather than indices; whether they exist in the scene
        // is not checked here.
        for (const Json& n : nodes) scene.nodes.push_back(ReadString(n, where, "a scene's node"));
        scene.kept = ReadKept(Required(s, "kept", where), where, "\"kept\"");
        g.otherScenes.push_back(std::move(scene));
      }
    }
    // Both lists are plain names, read in file order with duplicates kept. Nothing here checks
    // that a required extension is also listed as used.
    for (auto [key, out] : {std::pair{"extensionsUsed", &g.extensionsUsed},
                            std::pair{"extensionsRequired", &g.extensionsRequired}}) {
      const Json* v = Member(*gltf, key);
      if (!v) continue;
      if (!v->is_array()) Fail(where, std::string("\"") + key + "\" must be an array of names");
      for (const Json& n : *v) out->push_back(ReadString(n, where, key));
    }
    if (const Json* v = Member(*gltf, "copyright"))
      g.copyright = ReadString(*v, where, "\"copyright\"");
  }
  return c;
}

}  // namespace orvane::runner
