/*
 * Builds small skinned glTF models in memory and turns them into .glb or .gltf bytes. A builder
 * takes a model from GltfRig or from another builder, appends accessors, textures, materials or
 * nodes to its lists, and links them by the index they get there. Vertex data goes through
 * AppendFloats into buffer 0, whose storage may move as it grows. A pointer into those bytes, or a
 * reference to an accessor, therefore holds only until the next append. WriteRig comes last and
 * works on a copy, so a model can be written more than once.
 */
#include "tests/runner/support/GltfAttributeRigs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/runner/support/GltfBuffers.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {

namespace {

// The reference points into model.meshes; appending accessors, materials or nodes leaves it valid,
// but adding a mesh or a primitive may not.
tinygltf::Primitive& Primitive(tinygltf::Model& model) { return model.meshes[0].primitives[0]; }

// The vertex count is read from the POSITION accessor, so the mesh must have its points before an
// attribute is added; at() throws when POSITION is absent.
size_t Points(const tinygltf::Model& model) {
  return model.accessors[model.meshes[0].primitives[0].attributes.at("POSITION")].count;
}

// A value per point, f(p, k) for component k.
template <typename F>
int PerPoint(tinygltf::Model& model, int type, size_t components, F f) {
  // Values are laid out point by point, components together, as a tightly packed accessor needs
  // them.
  std::vector<float> values;
  for (size_t p = 0; p < Points(model); ++p) {
    for (size_t k = 0; k < components; ++k) values.push_back(f(p, k));
  }
  return AppendFloats(model, values, type, components, TINYGLTF_TARGET_ARRAY_BUFFER);
}

void AddUvs(tinygltf::Model& model, int set) {
  Primitive(model).attributes["TEXCOORD_" + std::to_string(set)] =
      PerPoint(model, TINYGLTF_TYPE_VEC2, 2, [&](size_t p, size_t k) {
        // Point 2 in set 1 gets u = 0.05 + 0.2 + 0.01 = 0.26 and v = 0.56. The 0.01 per set keeps
        // the two sets apart at the same point.
        return float(0.05 + 0.1 * double(p) + (k ? 0.3 : 0.0) + 0.01 * set);
      });
}

// Unit normals, a different one at every point.
void AddNormals(tinygltf::Model& model) {
  std::vector<float> normals;
  for (size_t p = 0; p < Points(model); ++p) {
    // The angle reaches 0.7 * 8 = 5.6 for the ninth point, short of a full turn, so no direction
    // repeats. The fixed z part keeps each normal away from the z axis, which RigWithNormalMap's
    // cross product relies on.
    Eigen::Vector3d n(std::cos(0.7 * double(p)), std::sin(0.7 * double(p)), 0.5);
    n.normalize();
    normals.insert(normals.end(), {float(n.x()), float(n.y()), float(n.z())});
  }
  Primitive(model).attributes["NORMAL"] =
      AppendFloats(model, normals, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER);
}

int AddImage(tinygltf::Model& model) {
  // The PNG bytes get a view without a target, since they are not vertex or index data; the image
  // then names the view instead of a uri.
  const int view = AppendView(model, TinyPng().data(), TinyPng().size());
  tinygltf::Image image;
  image.name = "skin-colour";
  image.mimeType = "image/png";
  image.bufferView = view;
  model.images.push_back(image);
  return static_cast<int>(model.images.size() - 1);
}

// Adds a new sampler with each texture, so textures made here never share filter or wrap settings.
// The image must already be in the model, because only its index is stored.
int AddTexture(tinygltf::Model& model, int image, int mag, int min, int wrapS, int wrapT) {
  tinygltf::Sampler sampler;
  sampler.magFilter = mag;
  sampler.minFilter = min;
  sampler.wrapS = wrapS;
  sampler.wrapT = wrapT;
  model.samplers.push_back(sampler);
  tinygltf::Texture texture;
  texture.source = image;
  texture.sampler = static_cast<int>(model.samplers.size() - 1);
  model.textures.push_back(texture);
  return static_cast<int>(model.textures.size() - 1);
}

// Wraps a value in an object with a single key, the shape that extension bodies and extras take
// below.
tinygltf::Value Json(const std::string& key, tinygltf::Value value) {
  tinygltf::Value::Object object;
  object[key] = std::move(value);
  return tinygltf::Value(object);
}

}  // namespace

// The string is built on the first call and lives until the program ends, so AddImage can take
// data() and size() from two separate calls.
const std::string& TinyPng() {
  // The length is passed explicitly because the bytes contain zeros, at which a plain C string
  // would end. The literal is also split after \x9c and \xae: the letters that follow are hex
  // digits and would otherwise be read as part of the escape.
  static const std::string png(
      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\n"
      "IDATx\x9c"
      "c\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xae"
      "B`\x82",
      67);
  return png;
}

// B sits at x = 1 and C at x = 2. SkinEachJoint must come after the last Add, since it places
// points only around joints that exist by then. The nodes end up as A, B, C and the mesh node, at
// indices 0 to 3.
tinygltf::Model PlainAttributeRig() {
  GltfRig rig;
  const int a = rig.Add("A", -1, Eigen::Vector3d::Zero());
  const int b = rig.Add("B", a, Eigen::Vector3d(1, 0, 0));
  rig.Add("C", b, Eigen::Vector3d(1, 0, 0));
  rig.SkinEachJoint();
  return rig.Model();
}

tinygltf::Model RigWithTwoUvSets() {
  tinygltf::Model model = PlainAttributeRig();
  AddUvs(model, 0);
  AddUvs(model, 1);
  return model;
}

tinygltf::Model RigWithVertexColours() {
  tinygltf::Model model = PlainAttributeRig();
  // The remainder keeps the components between 0 and 0.9: point 8 gets 0.8, 0.9, 0.0, 0.1.
  Primitive(model).attributes["COLOR_0"] =
      PerPoint(model, TINYGLTF_TYPE_VEC4, 4,
               [](size_t p, size_t k) { return float(0.1 * double((p + k) % 10)); });
  return model;
}

tinygltf::Model RigWithTexturedMaterial() {
  tinygltf::Model model = PlainAttributeRig();
  AddUvs(model, 0);
  tinygltf::Material m;
  m.name = "Skin colour";
  // The factors, alpha mode, cut-off and double-sided flag all differ from glTF's defaults, so a
  // property dropped in a round trip cannot pass for one that was kept.
  m.pbrMetallicRoughness.baseColorFactor = {0.8, 0.6, 0.4, 0.9};
  m.pbrMetallicRoughness.metallicFactor = 0.25;
  m.pbrMetallicRoughness.roughnessFactor = 0.625;
  // The two filters differ, and so do the two wrap modes, so swapping either pair would show.
  m.pbrMetallicRoughness.baseColorTexture.index =
      AddTexture(model, AddImage(model), TINYGLTF_TEXTURE_FILTER_NEAREST,
                 TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST, TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE,
                 TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT);
  m.emissiveFactor = {0.125, 0.25, 0.5};
  m.alphaMode = "MASK";
  m.alphaCutoff = 0.375;
  m.doubleSided = true;
  model.materials.push_back(m);
  Primitive(model).material = 0;
  return model;
}

tinygltf::Model RigWithNormalMap() {
  tinygltf::Model model = PlainAttributeRig();
  AddNormals(model);
  // Tangents at right angles to the normals, of both handednesses.
  const tinygltf::Accessor& normals = model.accessors[Primitive(model).attributes["NORMAL"]];
  // Reading from the view's offset alone is enough because AppendFloats gives the accessor no
  // offset of its own and packs the floats tightly. Both n and the accessor reference must be
  // finished with before the tangents are appended below.
  const float* n = reinterpret_cast<const float*>(model.buffers[0].data.data() +
                                                  model.bufferViews[normals.bufferView].byteOffset);
  std::vector<float> tangents;
  for (size_t p = 0; p < Points(model); ++p) {
    const Eigen::Vector3d normal(n[3 * p], n[3 * p + 1], n[3 * p + 2]);
    // The cross product with z lies in the xy plane: point 0 has a normal along (1, 0, 0.5) and
    // gets the tangent (0, -1, 0). The fourth component, the handedness, is -1 at even points and
    // 1 at odd ones.
    const Eigen::Vector3d t = normal.cross(Eigen::Vector3d::UnitZ()).normalized();
    tangents.insert(tangents.end(),
                    {float(t.x()), float(t.y()), float(t.z()), p % 2 ? 1.0f : -1.0f});
  }
  Primitive(model).attributes["TANGENT"] =
      AppendFloats(model, tangents, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
  AddUvs(model, 0);
  AddUvs(model, 1);
  const int image = AddImage(model);
  tinygltf::Material m;
  m.name = "Bumpy";
  m.normalTexture.index =
      AddTexture(model, image, TINYGLTF_TEXTURE_FILTER_LINEAR, TINYGLTF_TEXTURE_FILTER_LINEAR,
                 TINYGLTF_TEXTURE_WRAP_REPEAT, TINYGLTF_TEXTURE_WRAP_REPEAT);
  m.normalTexture.scale = 0.5;
  // Both maps use one texture and differ in their UV set, so the set has to be kept per reference
  // and not per texture.
  m.occlusionTexture.index = m.normalTexture.index;
  m.occlusionTexture.texCoord = 1;
  m.occlusionTexture.strength = 0.75;
  model.materials.push_back(m);
  Primitive(model).material = 0;
  return model;
}

tinygltf::Model RigWithTextureTransforms() {
  tinygltf::Model model = RigWithNormalMap();
  auto numbers = [](std::initializer_list<double> values) {
    tinygltf::Value::Array array;
    for (double v : values) array.emplace_back(v);
    return tinygltf::Value(array);
  };
  tinygltf::Material& m = model.materials[0];
  // Now three references share one texture, each with a transform of its own, so a transform
  // stored per texture would mix them up.
  m.pbrMetallicRoughness.baseColorTexture.index = m.normalTexture.index;
  tinygltf::Value::Object base, normal, occlusion;
  base["offset"] = numbers({0.125, -0.375});
  base["rotation"] = tinygltf::Value(0.3);
  base["scale"] = numbers({1.5, 0.75});
  normal["scale"] = numbers({2.5, 2.5});
  // By the extension's rules this texCoord overrides the one in the normal texture reference,
  // which is left at set 0.
  normal["texCoord"] = tinygltf::Value(1);
  occlusion["offset"] = numbers({0.5, 0.25});
  m.pbrMetallicRoughness.baseColorTexture.extensions["KHR_texture_transform"] =
      tinygltf::Value(base);
  m.normalTexture.extensions["KHR_texture_transform"] = tinygltf::Value(normal);
  m.occlusionTexture.extensions["KHR_texture_transform"] = tinygltf::Value(occlusion);
  // glTF requires an extension that appears anywhere in the file to be listed here.
  model.extensionsUsed.push_back("KHR_texture_transform");
  return model;
}

tinygltf::Model RigWithNormalMapAndNoTangents(const Eigen::Matrix2d& uvOfPlace) {
  GltfRig rig;
  const int a = rig.Add("A", -1, Eigen::Vector3d::Zero());
  const int b = rig.Add("B", a, Eigen::Vector3d(1, 0, 0));
  rig.Add("C", b, Eigen::Vector3d(1, 0, 0));
  // A zigzag: every three points in a row (a triangle) span the plane.
  for (int p = 0; p < 9; ++p) {
    const double x = 0.25 * p, y = (p % 2 ? 0.3 : -0.2) + 0.05 * p;
    rig.points.emplace_back(x, y, 0.0);
    // Adding 0.5 and truncating rounds x to the nearest joint: points 0 and 1 go to A, 2 to 5 to B
    // (x = 0.5 to 1.25) and 6 to 8 to C.
    rig.influences.push_back({{std::min(2, static_cast<int>(x + 0.5)), 1.0f}});
  }
  tinygltf::Model model = rig.Model();
  Primitive(model).attributes["NORMAL"] =
      PerPoint(model, TINYGLTF_TYPE_VEC3, 3, [](size_t, size_t k) { return k == 2 ? 1.0f : 0.0f; });
  Primitive(model).attributes["TEXCOORD_0"] =
      PerPoint(model, TINYGLTF_TYPE_VEC2, 2, [&](size_t p, size_t k) {
        // With the identity as uvOfPlace, point 1 at (0.25, 0.35) is written as (0.25, 0.65).
        const Eigen::Vector2d uv = uvOfPlace * rig.points[p].head<2>();
        return float(k == 0 ? uv.x() : 1.0 - uv.y());  // glTF's v runs down
      });
  tinygltf::Material m;
  m.name = "Bumpy";
  m.normalTexture.index = AddTexture(model, AddImage(model), TINYGLTF_TEXTURE_FILTER_LINEAR,
                                     TINYGLTF_TEXTURE_FILTER_LINEAR, TINYGLTF_TEXTURE_WRAP_REPEAT,
                                     TINYGLTF_TEXTURE_WRAP_REPEAT);
  model.materials.push_back(m);
  Primitive(model).material = 0;
  return model;
}

tinygltf::Model RigWithTwoMaterialsInOneMesh() {
  tinygltf::Model model = GltfRig::MovedArmature().Model();
  tinygltf::Mesh& mesh = model.meshes[0];
  mesh.name = "BodyMesh";
  for (const char* name : {"Skin", "Cloth"}) {
    tinygltf::Material m;
    m.name = name;
    model.materials.push_back(m);
  }
  // Two views of the one index accessor: the first half of the triangles
  // and the rest.
  const tinygltf::Accessor all = model.accessors[mesh.primitives[0].indices];
  // MovedArmature has 18 points and so 16 triangles: the first 8 stay in the first primitive, and
  // the rest start 8 * 3 * 4 = 96 bytes further on. With an odd count the second part gets the
  // extra triangle.
  const size_t triangles = all.count / 3, first = triangles / 2;
  tinygltf::Accessor head = all, rest = all;
  head.count = first * 3;
  rest.count = (triangles - first) * 3;
  rest.byteOffset = all.byteOffset + first * 3 * sizeof(uint32_t);
  model.accessors.push_back(head);
  model.accessors.push_back(rest);
  // Copied with its attributes, so both primitives name the same POSITION, JOINTS_0 and WEIGHTS_0
  // accessors; only indices and material differ.
  tinygltf::Primitive second = mesh.primitives[0];
  mesh.primitives[0].indices = static_cast<int>(model.accessors.size() - 2);
  mesh.primitives[0].material = 0;
  second.indices = static_cast<int>(model.accessors.size() - 1);
  second.material = 1;
  mesh.primitives.push_back(second);
  return model;
}

tinygltf::Model RigWithCamera() {
  tinygltf::Model model = PlainAttributeRig();
  tinygltf::Camera camera;
  camera.name = "Lens";
  camera.type = "perspective";
  // glTF gives the vertical field of view in radians, so this is about 52 degrees.
  camera.perspective.yfov = 0.9;
  camera.perspective.aspectRatio = 1.5;
  camera.perspective.znear = 0.125;
  camera.perspective.zfar = 250.0;
  model.cameras.push_back(camera);
  tinygltf::Node eye;
  eye.name = "Eye";
  eye.translation = {0.0, 2.0, 5.0};
  eye.camera = 0;
  model.nodes.push_back(eye);
  model.scenes[0].nodes.push_back(static_cast<int>(model.nodes.size() - 1));
  return model;
}

tinygltf::Model RigWithLight() {
  tinygltf::Model model = PlainAttributeRig();
  tinygltf::Light light;
  light.name = "Key";
  light.type = "spot";
  light.color = {1.0, 0.5, 0.25};
  light.intensity = 3.0;
  light.range = 20.0;
  // Cone angles are in radians, and the extension requires the inner one to be smaller than the
  // outer.
  light.spot.innerConeAngle = 0.25;
  light.spot.outerConeAngle = 0.625;
  model.lights.push_back(light);
  tinygltf::Node sun;
  sun.name = "Sun";
  sun.translation = {0.0, 4.0, 0.0};
  // The node refers to the light by its index in model.lights. Appending the node at the end, as
  // index 4, leaves the skin's joint indices unchanged.
  sun.extensions["KHR_lights_punctual"] = Json("light", tinygltf::Value(0));
  model.nodes.push_back(sun);
  model.scenes[0].nodes.push_back(static_cast<int>(model.nodes.size() - 1));
  model.extensionsUsed.push_back("KHR_lights_punctual");
  return model;
}

tinygltf::Model RigWithMorphTarget() {
  tinygltf::Model model = PlainAttributeRig();
  AddNormals(model);
  std::map<std::string, int> target;
  target["POSITION"] = PerPoint(model, TINYGLTF_TYPE_VEC3, 3, [](size_t p, size_t k) {
    return float(0.01 * double(p + 1) * (k == 1 ? 1.0 : 0.5));
  });
  // glTF requires minimum and maximum values on POSITION accessors, morph targets included, and
  // AppendFloats does not set them. The offsets grow with p, so the bounds are point 0's (0.005,
  // 0.01, 0.005) and point 8's (0.045, 0.09, 0.045). They are read through d before the NORMAL
  // offsets are appended, which may move the buffer.
  std::vector<double> low(3, 1e30), high(3, -1e30);
  const tinygltf::Accessor& offsets = model.accessors[target["POSITION"]];
  const float* d = reinterpret_cast<const float*>(model.buffers[0].data.data() +
                                                  model.bufferViews[offsets.bufferView].byteOffset);
  for (size_t i = 0; i < offsets.count * 3; ++i) {
    low[i % 3] = std::min<double>(low[i % 3], d[i]);
    high[i % 3] = std::max<double>(high[i % 3], d[i]);
  }
  model.accessors[target["POSITION"]].minValues = low;
  model.accessors[target["POSITION"]].maxValues = high;
  target["NORMAL"] = PerPoint(model, TINYGLTF_TYPE_VEC3, 3, [](size_t p, size_t k) {
    return float(k == 2 ? 0.0 : 0.02 * double(p));
  });
  Primitive(model).targets.push_back(target);
  model.meshes[0].weights = {0.25};
  // glTF has no field for a morph target's name; by common convention the names stand in the
  // mesh's extras, in the order of targets and weights.
  model.meshes[0].extras =
      Json("targetNames",
           tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(std::string("Smile"))}));
  return model;
}

tinygltf::Model RigWithExtensionsAndExtras() {
  tinygltf::Model model = RigWithTexturedMaterial();
  tinygltf::Value::Object notes;
  notes["rigger"] = tinygltf::Value(std::string("Ann"));
  notes["take"] = tinygltf::Value(3);
  model.nodes[0].extras = tinygltf::Value(notes);
  model.nodes[0].extensions["EXT_rig_notes"] = Json("stiffness", tinygltf::Value(0.5));
  model.materials[0].extras = Json("library", tinygltf::Value(std::string("skins/v2")));
  model.materials[0].extensions["KHR_materials_emissive_strength"] =
      Json("emissiveStrength", tinygltf::Value(4.0));
  model.asset.extras = Json("project", tinygltf::Value(std::string("Orvane test")));
  // Assigning the whole list loses nothing, as RigWithTexturedMaterial declares no extensions.
  model.extensionsUsed = {"EXT_rig_notes", "KHR_materials_emissive_strength"};
  tinygltf::Scene second;
  second.name = "Only A";
  // Node A is now a root of both scenes, while the default scene remains the first.
  second.nodes = {0};
  model.scenes.push_back(second);
  return model;
}

tinygltf::Model RigWithMissingTexture() {
  tinygltf::Model model = PlainAttributeRig();
  AddUvs(model, 0);
  tinygltf::Image image;
  // Only a uri is set, with no view and no pixels, so the image exists in the model as a name
  // alone.
  image.uri = "missing.png";
  model.images.push_back(image);
  tinygltf::Texture texture;
  texture.source = 0;
  model.textures.push_back(texture);
  tinygltf::Material m;
  m.name = "Lost";
  m.pbrMetallicRoughness.baseColorFactor = {0.5, 0.5, 0.5, 1.0};
  m.pbrMetallicRoughness.baseColorTexture.index = 0;
  model.materials.push_back(m);
  Primitive(model).material = 0;
  return model;
}

std::string WriteRig(const tinygltf::Model& model, bool binary) {
  // The writer takes a pointer to a model it may change, hence the copy. Text output is indented
  // and binary output is not; a failed write throws instead of returning partial bytes.
  tinygltf::Model copy = model;
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  writer.SetImageWriter(nullptr, nullptr);  // an image file named stays a name
  if (!writer.WriteGltfSceneToStream(&copy, out, !binary, binary)) {
    throw std::runtime_error("tinygltf could not write the rig");
  }
  return out.str();
}

}  // namespace orvane::runner
