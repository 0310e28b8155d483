// What a rig file carries beside its skin, through the whole runner: small
// rigs built with tinygltf, one per attribute, and a real FBX file, split
// and converted (also through the scene format), then read back with tinygltf and compared with the
// source attribute by attribute (values within float32 rounding, names and material fields equal,
// image bytes equal). Every glTF written here is checked by the Khronos validator afterwards
// (CTest).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "runner/cli/ConvertCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "tests/runner/support/GltfAttributeRigs.h"

namespace orvane::runner {
namespace {

// The work folder comes from the build as a compile definition. Source files that a test makes go
// under its input/ folder and results go directly into it. Names are fixed, not random, so a new
// test needs file names of its own or it overwrites the files of another.
const std::string kWork = ORVANE_RIG_WORK;
const std::string kModels = ORVANE_ASSIMP_MODELS;
// float32 rounding of values near 1, with a few roundings on the way.
constexpr double kFloat = 1e-6;

// The folders of the path are created before the write, so a test may name a nested path such as
// input/textures/skin.png in a work folder that does not exist yet.
void Save(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFileAtomically(path, bytes);
}

// Splits the scene at the node named by select and returns the report text. The exit code is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failed run the caller therefore goes on, and the first failure, which prints both streams, is
// the one to read.
std::string RunSplitAt(const std::string& in, const std::string& select, const std::string& out) {
  SplitOptions options;
  options.scene = in;
  options.selection.nodes.push_back(select);
  options.out = out;
  options.module = ORVANE_MODULE_PATH;
  std::ostringstream report, errors;
  EXPECT_EQ(RunSplit(options, report, errors), kExitOk) << report.str() << errors.str();
  return report.str();
}

// Only paths are passed, no format, so callers choose the output by the name they give: .glb,
// .gltf or .json. As in RunSplitAt, a failed run is recorded and the report still returned.
std::string RunConvertTo(const std::string& in, const std::string& out) {
  ConvertOptions options{in, out, false};
  std::ostringstream report, errors;
  EXPECT_EQ(RunConvert(options, report, errors), kExitOk) << report.str() << errors.str();
  return report.str();
}

// A path ending in ".glb", in lower case and with something before it, is read as binary and every
// other path as JSON text. When reading fails the test is marked failed but a model still comes
// back, so the .at() lookups of the callers then throw instead of reading out of range.
tinygltf::Model Load(const std::string& path) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  const bool read = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                           : loader.LoadASCIIFromFile(&model, &error, &warning, path);
  EXPECT_TRUE(read) << path << ": " << error;
  return model;
}

// The float values of an accessor, tightly packed as both writers write them.
std::vector<double> Floats(const tinygltf::Model& model, int index) {
  // The accessor must hold float32 components and have a buffer view. Neither the component type
  // nor a stride is looked at, so an integer accessor such as JOINTS_0 must not be passed here.
  // Four VEC3 positions come back as 12 numbers, with vertex v starting at 3 * v.
  const tinygltf::Accessor& a = model.accessors.at(index);
  const tinygltf::BufferView& view = model.bufferViews.at(a.bufferView);
  const size_t components = tinygltf::GetNumComponentsInType(a.type);
  const float* f = reinterpret_cast<const float*>(model.buffers[view.buffer].data.data() +
                                                  view.byteOffset + a.byteOffset);
  return std::vector<double>(f, f + a.count * components);
}

// Copies exactly the byteLength bytes of the view, zero bytes included, so two images can be
// compared as strings. An image that is not embedded has view -1, for which .at() throws.
std::string Bytes(const tinygltf::Model& model, int view) {
  const tinygltf::BufferView& v = model.bufferViews.at(view);
  const auto* begin = model.buffers[v.buffer].data.data() + v.byteOffset;
  return std::string(begin, begin + v.byteLength);
}

// Returns the first node of that name, or null. The pointer refers into the model's node list, so
// it must not outlive the model. Callers rely on node names being unique within a rig.
const tinygltf::Node* NodeNamed(const tinygltf::Model& model, const std::string& name) {
  for (const tinygltf::Node& n : model.nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

// For each vertex of a (components floats of its POSITION), the vertex of b
// at the same place.
std::vector<size_t> SamePlaces(const std::vector<double>& a, const std::vector<double>& b) {
  // A written file may order or join its vertices differently, so they are paired by place and not
  // by index. The distance is the sum of the three coordinate differences. The strict comparison
  // keeps the first of several equally near vertices, so a rig whose vertices share a place but
  // differ in another attribute cannot be compared this way. With an empty b the distance stays
  // infinite and the check fails for each vertex.
  std::vector<size_t> match;
  for (size_t v = 0; v < a.size() / 3; ++v) {
    size_t best = 0;
    double nearest = INFINITY;
    for (size_t w = 0; w < b.size() / 3; ++w) {
      double d = 0.0;
      for (int k = 0; k < 3; ++k) d += std::abs(a[3 * v + k] - b[3 * w + k]);
      if (d < nearest) nearest = d, best = w;
    }
    EXPECT_LE(nearest, kFloat) << "no vertex at the place of vertex " << v;
    match.push_back(best);
  }
  return match;
}

void ExpectSameValues(const std::string& what, const std::vector<double>& a,
                      const std::vector<double>& b, const std::vector<size_t>& match,
                      size_t components) {
  // Vertex v of a is held against vertex match[v] of b. With two components, v = 2 and match[2] =
  // 5, a[4] and a[5] are compared with b[10] and b[11]. ASSERT leaves this helper at the first
  // difference, which gives one message per attribute instead of one per vertex, and the caller
  // still goes on to the next attribute. A list b that is too short makes .at() throw.
  for (size_t v = 0; v < match.size(); ++v) {
    for (size_t k = 0; k < components; ++k) {
      ASSERT_NEAR(a[v * components + k], b.at(match[v] * components + k), kFloat)
          << what << ", vertex " << v << ", component " << k;
    }
  }
}

// The mesh of the node "Skin": every attribute and morph target of the
// source's, at the same places.
void ExpectSameMesh(const tinygltf::Model& source, const tinygltf::Model& out) {
  // The written mesh is found through its node's name, because its index may differ from the
  // source's. On the source side the first mesh and its first primitive are taken, so a rig used
  // here must keep its skinned mesh there.
  const tinygltf::Node* node = NodeNamed(out, "Skin");
  ASSERT_TRUE(node && node->mesh >= 0);
  const tinygltf::Mesh& mesh = out.meshes.at(node->mesh);
  const tinygltf::Primitive& a = source.meshes.at(0).primitives[0];
  const tinygltf::Primitive& b = mesh.primitives.at(0);
  // This pairing is made once from the base positions and reused for each attribute and morph
  // target below, since they all share one vertex order within a primitive.
  const std::vector<size_t> match = SamePlaces(Floats(source, a.attributes.at("POSITION")),
                                               Floats(out, b.attributes.at("POSITION")));
  for (const auto& [name, accessor] : a.attributes) {
    // Joint indices are integers, which Floats cannot read, and they count within a skin's own
    // joint list, so equal numbers would not mean equal joints. The rfind call with position 0
    // tests whether the name starts with the prefix.
    if (name == "POSITION" || name.rfind("JOINTS_", 0) == 0 || name.rfind("WEIGHTS_", 0) == 0)
      continue;
    ASSERT_TRUE(b.attributes.count(name)) << name << " was not written";
    const size_t components = tinygltf::GetNumComponentsInType(source.accessors[accessor].type);
    ExpectSameValues(name, Floats(source, accessor), Floats(out, b.attributes.at(name)), match,
                     components);
  }
  ASSERT_EQ(b.targets.size(), a.targets.size());
  for (size_t t = 0; t < a.targets.size(); ++t) {
    // Each attribute of a glTF morph target has three components, tangents included, since a
    // target's tangent has no w. That is why 3 is passed here, where the base attributes take
    // their count from the accessor type.
    for (const auto& [name, accessor] : a.targets[t]) {
      ASSERT_TRUE(b.targets[t].count(name)) << "target " << t << " " << name;
      ExpectSameValues("target " + std::to_string(t) + " " + name, Floats(source, accessor),
                       Floats(out, b.targets[t].at(name)), match, 3);
    }
  }
  // The default weights of the targets must agree in number as well as value. A source without
  // weights therefore requires an output without them.
  ASSERT_EQ(mesh.weights.size(), source.meshes.at(0).weights.size());
  for (size_t w = 0; w < mesh.weights.size(); ++w) {
    EXPECT_NEAR(mesh.weights[w], source.meshes.at(0).weights[w], kFloat);
  }
  if (source.meshes.at(0).extras.Has("targetNames")) {
    EXPECT_TRUE(mesh.extras.Get("targetNames") == source.meshes.at(0).extras.Get("targetNames"));
  }
  // The material, on the primitives of the source's.
  if (a.material >= 0) {
    // Materials are compared by name because the index only has meaning within its own file.
    ASSERT_GE(b.material, 0);
    EXPECT_EQ(out.materials.at(b.material).name, source.materials.at(a.material).name);
  }
}

// A texture reference and what it shows: image bytes, sampler, UV set.
void ExpectSameTexture(const std::string& what, const tinygltf::Model& source, int a, int aCoord,
                       const tinygltf::Model& out, int b, int bCoord) {
  // A negative index means that the source has no such texture, and then there is nothing to
  // compare.
  if (a < 0) return;
  ASSERT_GE(b, 0) << what << " was not written";
  EXPECT_EQ(aCoord, bCoord) << what;
  const tinygltf::Texture& ta = source.textures.at(a);
  const tinygltf::Texture& tb = out.textures.at(b);
  // Both images must be embedded in a buffer view, and the bytes are compared as stored, so an
  // image that was decoded and encoded again fails even if it looks the same.
  EXPECT_EQ(Bytes(source, source.images.at(ta.source).bufferView),
            Bytes(out, out.images.at(tb.source).bufferView))
      << what;
  EXPECT_EQ(out.images.at(tb.source).mimeType, source.images.at(ta.source).mimeType) << what;
  // Both textures must refer to a sampler. A texture without one has index -1, for which .at()
  // throws.
  const tinygltf::Sampler& sa = source.samplers.at(ta.sampler);
  const tinygltf::Sampler& sb = out.samplers.at(tb.sampler);
  EXPECT_EQ(sa.magFilter, sb.magFilter) << what;
  EXPECT_EQ(sa.minFilter, sb.minFilter) << what;
  EXPECT_EQ(sa.wrapS, sb.wrapS) << what;
  EXPECT_EQ(sa.wrapT, sb.wrapT) << what;
}

// A texture reference's UV transform as glTF's extension defines it, its
// defaults filled in: offset, rotation, scale, and the UV set it reads
// (-1: the reference's own).
std::vector<double> UvTransform(const tinygltf::ExtensionMap& extensions) {
  // The slots are offset u, offset v, rotation, scale u, scale v and texCoord. A reference that
  // only scales by 2 and 3 gives {0, 0, 0, 2, 3, -1}. Because absent keys are filled in, a missing
  // extension compares equal to one that spells out the defaults.
  std::vector<double> t = {0, 0, 0, 1, 1, -1};
  auto it = extensions.find("KHR_texture_transform");
  if (it == extensions.end()) return t;
  const tinygltf::Value& v = it->second;
  // Each key is paired with the slot of its first number: "offset" fills slots 0 and 1, "scale"
  // fills 3 and 4. Rotation and texCoord are single numbers and are read on their own below.
  for (const auto& [key, at] : {std::pair{"offset", 0}, {"scale", 3}}) {
    if (v.Has(key)) {
      for (int k = 0; k < 2; ++k) t[size_t(at + k)] = v.Get(key).Get(k).GetNumberAsDouble();
    }
  }
  if (v.Has("rotation")) t[2] = v.Get("rotation").GetNumberAsDouble();
  if (v.Has("texCoord")) t[5] = v.Get("texCoord").GetNumberAsInt();
  return t;
}

void ExpectSameMaterials(const tinygltf::Model& source, const tinygltf::Model& out) {
  // Materials are paired by index here, so their order and number must be kept. The ASSERT comes
  // first because the loop indexes both lists with the same m.
  ASSERT_EQ(out.materials.size(), source.materials.size());
  for (size_t m = 0; m < source.materials.size(); ++m) {
    const tinygltf::Material& a = source.materials.at(m);
    const tinygltf::Material& b = out.materials.at(m);
    EXPECT_EQ(a.name, b.name);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(a.pbrMetallicRoughness.baseColorFactor.at(k),
                  b.pbrMetallicRoughness.baseColorFactor.at(k), kFloat);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.emissiveFactor.at(k), b.emissiveFactor.at(k), kFloat);
    EXPECT_NEAR(a.pbrMetallicRoughness.metallicFactor, b.pbrMetallicRoughness.metallicFactor,
                kFloat);
    EXPECT_NEAR(a.pbrMetallicRoughness.roughnessFactor, b.pbrMetallicRoughness.roughnessFactor,
                kFloat);
    EXPECT_EQ(a.alphaMode, b.alphaMode);
    EXPECT_NEAR(a.alphaCutoff, b.alphaCutoff, kFloat);
    EXPECT_EQ(a.doubleSided, b.doubleSided);
    // Scale and strength are compared even when there is no such texture. tinygltf then gives both
    // sides the default of 1, so the check still holds.
    EXPECT_NEAR(a.normalTexture.scale, b.normalTexture.scale, kFloat);
    EXPECT_NEAR(a.occlusionTexture.strength, b.occlusionTexture.strength, kFloat);
    ExpectSameTexture("base colour", source, a.pbrMetallicRoughness.baseColorTexture.index,
                      a.pbrMetallicRoughness.baseColorTexture.texCoord, out,
                      b.pbrMetallicRoughness.baseColorTexture.index,
                      b.pbrMetallicRoughness.baseColorTexture.texCoord);
    ExpectSameTexture("normal map", source, a.normalTexture.index, a.normalTexture.texCoord, out,
                      b.normalTexture.index, b.normalTexture.texCoord);
    ExpectSameTexture("occlusion map", source, a.occlusionTexture.index,
                      a.occlusionTexture.texCoord, out, b.occlusionTexture.index,
                      b.occlusionTexture.texCoord);
    // The transforms are compared with ==, without the float32 tolerance used for the factors, so
    // their numbers must come back exactly as the source file reads.
    EXPECT_EQ(UvTransform(a.pbrMetallicRoughness.baseColorTexture.extensions),
              UvTransform(b.pbrMetallicRoughness.baseColorTexture.extensions));
    EXPECT_EQ(UvTransform(a.normalTexture.extensions), UvTransform(b.normalTexture.extensions));
    EXPECT_EQ(UvTransform(a.occlusionTexture.extensions),
              UvTransform(b.occlusionTexture.extensions));
    EXPECT_TRUE(a.extras == b.extras) << a.name;
    EXPECT_TRUE(a.extensions == b.extensions) << a.name;
  }
}

void ExpectSameNodesContent(const tinygltf::Model& source, const tinygltf::Model& out) {
  // Nodes are looked up by name, so the output may order them differently or hold more of them,
  // but it may not lack one of the source's.
  for (const tinygltf::Node& a : source.nodes) {
    const tinygltf::Node* b = NodeNamed(out, a.name);
    ASSERT_TRUE(b) << a.name;
    EXPECT_TRUE(a.extras == b->extras) << a.name;
    // The light extension on a node holds only an index into the file's light list, and that index
    // may change. It is taken out of both copies before the comparison, and the lights it leads to
    // are compared by content further down.
    tinygltf::ExtensionMap kept = a.extensions, written = b->extensions;
    kept.erase("KHR_lights_punctual");
    written.erase("KHR_lights_punctual");
    EXPECT_TRUE(kept == written) << a.name;
    if (a.camera >= 0) {
      ASSERT_GE(b->camera, 0) << a.name;
      const tinygltf::Camera& ca = source.cameras.at(a.camera);
      const tinygltf::Camera& cb = out.cameras.at(b->camera);
      EXPECT_EQ(ca.name, cb.name);
      EXPECT_EQ(ca.type, cb.type);
      // Camera and light numbers are compared exactly, with no tolerance, so a detour through
      // float32 that changes a value fails here.
      EXPECT_EQ(ca.perspective.yfov, cb.perspective.yfov);
      EXPECT_EQ(ca.perspective.aspectRatio, cb.perspective.aspectRatio);
      EXPECT_EQ(ca.perspective.znear, cb.perspective.znear);
      EXPECT_EQ(ca.perspective.zfar, cb.perspective.zfar);
    }
    auto light = a.extensions.find("KHR_lights_punctual");
    if (light != a.extensions.end()) {
      auto written = b->extensions.find("KHR_lights_punctual");
      ASSERT_NE(written, b->extensions.end()) << a.name;
      // Each side's index is resolved in its own light list, so the lists may be ordered
      // differently as long as the node leads to an equal light.
      const tinygltf::Light& la = source.lights.at(light->second.Get("light").GetNumberAsInt());
      const tinygltf::Light& lb = out.lights.at(written->second.Get("light").GetNumberAsInt());
      EXPECT_EQ(la.name, lb.name);
      EXPECT_EQ(la.type, lb.type);
      EXPECT_EQ(la.color, lb.color);
      EXPECT_EQ(la.intensity, lb.intensity);
      EXPECT_EQ(la.range, lb.range);
      EXPECT_EQ(la.spot.innerConeAngle, lb.spot.innerConeAngle);
      EXPECT_EQ(la.spot.outerConeAngle, lb.spot.outerConeAngle);
    }
  }
  EXPECT_TRUE(source.asset.extras == out.asset.extras);
  ASSERT_EQ(out.scenes.size(), source.scenes.size());
  // The loop begins with the second scene. The first counts only towards the size check above, and
  // its nodes were already looked up by name with all the others.
  for (size_t s = 1; s < source.scenes.size(); ++s) {
    EXPECT_EQ(out.scenes[s].name, source.scenes[s].name);
    // Each of its nodes, in the tree of one of the written scene's roots.
    for (int n : source.scenes[s].nodes) {
      const std::string& name = source.nodes.at(n).name;
      bool found = false;
      // A depth-first walk over the written scene, with open as the stack. The whole tree is
      // searched because a node that is a root in the source may stand below another root in the
      // output. The node reference points into out.nodes, not into open, so it stays valid after
      // pop_back.
      std::vector<int> open(out.scenes[s].nodes.begin(), out.scenes[s].nodes.end());
      while (!open.empty() && !found) {
        const tinygltf::Node& node = out.nodes.at(open.back());
        open.pop_back();
        found = node.name == name;
        open.insert(open.end(), node.children.begin(), node.children.end());
      }
      EXPECT_TRUE(found) << "scene " << source.scenes[s].name << " lost " << name;
    }
  }
  // This checks one direction only: the output may use extensions that the source does not, but it
  // must declare each one the source declares.
  for (const std::string& name : source.extensionsUsed) {
    EXPECT_NE(std::find(out.extensionsUsed.begin(), out.extensionsUsed.end(), name),
              out.extensionsUsed.end())
        << name;
  }
}

// Wraps a value as a JSON object with one key: key "deep" and value 1 give {"deep": 1}.
tinygltf::Value Json(const std::string& key, tinygltf::Value value) {
  tinygltf::Value::Object object;
  object[key] = std::move(value);
  return tinygltf::Value(object);
}

// The name serves as both the test's suffix and a part of its file names, so it must be unique and
// made of letters, digits and underscores. The rig is held as a function pointer, so it is built
// only when its case runs.
struct AttributeCase {
  const char* name;
  tinygltf::Model (*build)();
};

// GoogleTest finds this by argument-dependent lookup. Without it the parameter would be printed as
// raw bytes, which include a function's address and can differ from run to run.
void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

class CarriedAttribute : public testing::TestWithParam<AttributeCase> {};

TEST_P(CarriedAttribute, ComesBackFromASplitAndAConvertAsTheSourceHasIt) {
  const AttributeCase& c = GetParam();
  const std::string in = kWork + "/input/attr-" + c.name + ".glb";
  Save(in, WriteRig(c.build(), true));
  // The source as a glTF reader sees it.
  const tinygltf::Model source = Load(in);
  // The same input takes three routes: a split at node "B" to binary glTF, a conversion to glTF
  // text, and a detour through the scene format. The outputs differ in container and path, yet
  // each must pass the same comparisons.
  const std::string split = kWork + "/attr-" + c.name + "-split.glb";
  const std::string converted = kWork + "/attr-" + c.name + ".gltf";
  RunSplitAt(in, "B", split);
  RunConvertTo(in, converted);
  // Through the scene format, which saves and reloads to the same bytes.
  const std::string scene = kWork + "/attr-" + c.name + ".json";
  const std::string again = kWork + "/attr-" + c.name + "-again.json";
  const std::string back = kWork + "/attr-" + c.name + "-back.glb";
  RunConvertTo(in, scene);
  RunConvertTo(scene, again);
  // The scene saved from the rig and the scene saved again from that file must have the same
  // bytes. A field lost or rounded on reading the scene format would show here, before the glTF
  // comparison.
  EXPECT_EQ(ReadTextFile(scene), ReadTextFile(again));
  RunConvertTo(scene, back);
  for (const std::string& path : {split, converted, back}) {
    // The comparison helpers do not know which file they look at, so the trace adds its path to
    // their messages. An ASSERT in one helper ends only that helper, and the remaining comparisons
    // still run for this file.
    SCOPED_TRACE(path);
    const tinygltf::Model out = Load(path);
    ExpectSameMesh(source, out);
    ExpectSameMaterials(source, out);
    ExpectSameNodesContent(source, out);
  }
}

// The last argument names each case after its rig, which gives a name such as two_uv_sets in place
// of a running number. A new attribute needs a rig function and a line here.
INSTANTIATE_TEST_SUITE_P(
    SmallRigs, CarriedAttribute,
    testing::Values(AttributeCase{"two_uv_sets", &RigWithTwoUvSets},
                    AttributeCase{"vertex_colours", &RigWithVertexColours},
                    AttributeCase{"textured_material", &RigWithTexturedMaterial},
                    AttributeCase{"normal_map", &RigWithNormalMap},
                    AttributeCase{"texture_transforms", &RigWithTextureTransforms},
                    AttributeCase{"camera", &RigWithCamera}, AttributeCase{"light", &RigWithLight},
                    AttributeCase{"morph_target", &RigWithMorphTarget},
                    AttributeCase{"extensions_and_extras", &RigWithExtensionsAndExtras}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

TEST(CarriedAttributes, ATextureFileBesideTheRigIsEmbeddedWithItsBytes) {
  // The image must be on disk before the split runs. It lies below input/ because the uri set
  // below is relative to the folder of the .gltf file.
  Save(kWork + "/input/textures/skin.png", TinyPng());
  tinygltf::Model source = RigWithMissingTexture();
  source.images[0].uri = "textures/skin.png";
  const std::string in = kWork + "/input/attr-texture-file.gltf";
  Save(in, WriteRig(source, false));
  const std::string out = kWork + "/attr-texture-file.glb";
  const std::string report = RunSplitAt(in, "B", out);
  // The missing warning and the bytes compared below belong together: the first shows that no
  // texture was reported as unreadable, the second that the right file was embedded.
  EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
  const tinygltf::Model written = Load(out);
  ASSERT_EQ(written.materials.size(), 1u);
  const int texture = written.materials[0].pbrMetallicRoughness.baseColorTexture.index;
  ASSERT_GE(texture, 0);
  const tinygltf::Image& image = written.images.at(written.textures.at(texture).source);
  EXPECT_EQ(Bytes(written, image.bufferView), TinyPng());
  EXPECT_EQ(image.mimeType, "image/png");
}

TEST(CarriedAttributes, ATextureThatCannotBeReadIsAWarningNamingItAndTheMaterialIsKeptWithoutIt) {
  // An image outside the rig's folder exists, and is not read.
  Save(kWork + "/outside.png", TinyPng());
  // From input/, the second uri leads to the outside.png saved above. That file can be opened, so
  // its warning must come from where it lies and not from its absence. Both rounds use the same
  // file names, and the second replaces the files of the first.
  for (const char* uri : {"missing.png", "../outside.png"}) {
    SCOPED_TRACE(uri);
    tinygltf::Model source = RigWithMissingTexture();
    source.images[0].uri = uri;
    const std::string in = kWork + "/input/attr-unread-texture.gltf";
    Save(in, WriteRig(source, false));
    const std::string out = kWork + "/attr-unread-texture.glb";
    const std::string report = RunSplitAt(in, "B", out);
    EXPECT_NE(report.find(std::string("WARNING: texture \"") + uri + "\" of material \"Lost\""),
              std::string::npos)
        << report;
    const tinygltf::Model written = Load(out);
    ASSERT_EQ(written.materials.size(), 1u);
    EXPECT_EQ(written.materials[0].name, "Lost");
    // An index of -1 is tinygltf's value for no texture. The base colour below is grey, not glTF's
    // default white, so it shows that the material's own factor was kept and not replaced by a
    // fresh material.
    EXPECT_EQ(written.materials[0].pbrMetallicRoughness.baseColorTexture.index, -1);
    EXPECT_EQ(written.materials[0].pbrMetallicRoughness.baseColorFactor,
              (std::vector<double>{0.5, 0.5, 0.5, 1.0}));
    EXPECT_TRUE(written.images.empty());
  }
}

TEST(CarriedAttributes, WhatIsNotCarriedIsListedWithCounts) {
  const std::string in = kWork + "/input/attr-not-carried.glb";
  tinygltf::Model source = RigWithTexturedMaterial();
  tinygltf::Value::Object note;
  note["kept"] = tinygltf::Value(std::string("nowhere"));
  // The note hangs on the texture object itself, not on its image or material. This one object is
  // what the count of 1 in the report stands for.
  source.textures.at(0).extras = tinygltf::Value(note);
  Save(in, WriteRig(source, true));
  const std::string report = RunConvertTo(in, kWork + "/attr-not-carried.glb");
  EXPECT_NE(report.find("rule not carried:"), std::string::npos) << report;
  EXPECT_NE(report.find("extras and extensions of textures: 1"), std::string::npos) << report;
  // The expected text includes the line break, the indentation and the order of the counts, so a
  // change to the report's layout or to this rig has to be matched here.
  EXPECT_NE(report.find("rule carried:\n    1 UV set, 1 material, 1 mesh with materials, 1 image"),
            std::string::npos)
      << report;
}

TEST(CarriedAttributes, ADocumentNestedTooDeeplyForTheGltfLibraryIsReadByAssimpAlone) {
  tinygltf::Model source = RigWithTexturedMaterial();
  // The number 1 is wrapped in 200 arrays, one inside the other, which is well beyond the 64
  // levels that the report names.
  tinygltf::Value nested(1);
  for (int level = 0; level < 200; ++level)
    nested = tinygltf::Value(tinygltf::Value::Array{nested});
  // On the document, which assimp does not read (it reads a node's extras
  // in time that doubles with each level).
  source.extras = Json("deep", nested);
  const std::string in = kWork + "/input/attr-deep.glb";
  Save(in, WriteRig(source, true));
  const std::string report = RunConvertTo(in, kWork + "/attr-deep.glb");
  EXPECT_NE(report.find("its document nests deeper than 64 levels"), std::string::npos) << report;
  // What assimp read is carried still.
  EXPECT_FALSE(Load(kWork + "/attr-deep.glb").materials.empty());
}

// An FBX file gives a point per face corner: the corners that share a
// place, normal, UV and weights come back as one vertex, each corner's
// normal and UV as the file has them (read with assimp, the only FBX reader
// at hand).
TEST(CarriedAttributes, AnFbxFilesCornersComeBackAsSharedVerticesWithTheirNormalsAndUvs) {
  const std::string in = kModels + "/FBX/huesitos.fbx";
  const std::string out = kWork + "/huesitos-attributes.glb";
  RunSplitAt(in, "Bone_002", out);
  Assimp::Importer importer;
  // With pivots preserved, assimp splits an FBX node's transform over several helper nodes.
  // Turning this off folds it into the node itself, so the parent walk below meets the plain
  // hierarchy.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  const aiScene* scene = importer.ReadFile(in, aiProcess_ValidateDataStructure);
  ASSERT_TRUE(scene && scene->mNumMeshes == 1);
  const aiMesh& mesh = *scene->mMeshes[0];
  const tinygltf::Model written = Load(out);
  const tinygltf::Node* node = NodeNamed(written, "Cylinder");
  ASSERT_TRUE(node && node->mesh >= 0);
  const tinygltf::Primitive& p = written.meshes.at(node->mesh).primitives.at(0);
  const std::vector<double> positions = Floats(written, p.attributes.at("POSITION"));
  const std::vector<double> normals = Floats(written, p.attributes.at("NORMAL"));
  const std::vector<double> uvs = Floats(written, p.attributes.at("TEXCOORD_0"));
  EXPECT_LT(positions.size() / 3, mesh.mNumVertices);  // corners were joined
  // The skinned mesh stands at its bind pose: its node's global in the file.
  const aiNode* meshNode = scene->mRootNode->FindNode("Cylinder");
  ASSERT_TRUE(meshNode);
  // Each parent is multiplied on the left while walking up to the root, which gives root * ... *
  // parent * node. The other order would apply the transforms the wrong way round.
  aiMatrix4x4 global = meshNode->mTransformation;
  for (const aiNode* up = meshNode->mParent; up; up = up->mParent) {
    global = up->mTransformation * global;
  }
  // Normals are transformed by the inverse transpose so that they stay perpendicular to the
  // surface under uneven scaling. Their length changes on the way: a uniform scale of 100 leaves
  // normals of length 0.01, hence the Normalize in the loop.
  aiMatrix3x3 normalMatrix(global);
  normalMatrix.Inverse().Transpose();
  // The file states centimetres; glTF is written in metres.
  const ai_real metres = 0.01f;
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    // The place is first moved by the node's global and then scaled, so 250 in the file becomes
    // 2.5. The normal needs no such factor because only its direction counts.
    const aiVector3D at = metres * (global * mesh.mVertices[v]);
    aiVector3D n = normalMatrix * mesh.mNormals[v];
    n.Normalize();
    // Assimp counts v from the bottom of the image and glTF from the top, so the comparison below
    // uses 1 - v: a v of 0.25 must be written as 0.75.
    const aiVector3D& uv = mesh.mTextureCoords[0][v];
    bool found = false;
    // Place, normal and UV must all agree on the same written vertex. Finding each of them on a
    // different vertex would not do, since that is what wrongly joined corners would look like.
    // Many corners may find the same vertex.
    for (size_t w = 0; w < positions.size() / 3 && !found; ++w) {
      // The tolerance for places grows with the distance from the origin, as float32 rounding
      // does. A corner 3 metres away may differ by 3e-6, and one nearer than 1 metre still by
      // 1e-6.
      const double scale = std::max(1.0, double(at.Length()));
      found = std::abs(positions[3 * w] - at.x) < kFloat * scale &&
              std::abs(positions[3 * w + 1] - at.y) < kFloat * scale &&
              std::abs(positions[3 * w + 2] - at.z) < kFloat * scale &&
              std::abs(normals[3 * w] - n.x) < kFloat &&
              std::abs(normals[3 * w + 1] - n.y) < kFloat &&
              std::abs(normals[3 * w + 2] - n.z) < kFloat && std::abs(uvs[2 * w] - uv.x) < kFloat &&
              std::abs(uvs[2 * w + 1] - (1.0 - uv.y)) < kFloat;
    }
    EXPECT_TRUE(found) << "corner " << v << " has no vertex of its place, normal and UV";
  }
  ASSERT_EQ(written.materials.size(), scene->mNumMaterials);
  aiString name;
  scene->mMaterials[0]->Get(AI_MATKEY_NAME, name);
  EXPECT_EQ(written.materials.at(0).name, name.C_Str());
  aiColor4D diffuse;
  // The diffuse colour is expected as the base colour factor with its numbers unchanged.
  scene->mMaterials[0]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
  EXPECT_NEAR(written.materials.at(0).pbrMetallicRoughness.baseColorFactor.at(0), diffuse.r,
              kFloat);
  EXPECT_NEAR(written.materials.at(0).pbrMetallicRoughness.baseColorFactor.at(2), diffuse.b,
              kFloat);
  EXPECT_EQ(written.cameras.size(), scene->mNumCameras);
  EXPECT_EQ(written.lights.size(), scene->mNumLights);
}

// The sRGB standard's decoding of an encoded channel value in 0..1.
double LinearOfSrgbValue(double c) {
  // The curve is a straight line near black and a power above it. An encoded 0.04 gives 0.04 /
  // 12.92, about 0.0031, and 0.5 gives (0.555 / 1.055) to the power 2.4, about 0.214.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// FBX and Collada files hold vertex colours sRGB-encoded (as DCCs show
// them), glTF's COLOR_0 linear: each colour comes back decoded, alpha as
// it is. The FBX and Collada inputs are written by assimp's exporters (FBX as text) from a
// glTF rig; their colours as assimp reads them back are the file's own.
TEST(CarriedAttributes, AnFbxOrColladaFilesSrgbVertexColoursComeBackLinear) {
  const std::string glb = kWork + "/input/attr-srgb-colours.glb";
  Save(glb, WriteRig(RigWithVertexColours(), true));
  for (const auto& [format, extension] :
       {std::pair<const char*, const char*>{"fbxa", "fbx"}, {"collada", "dae"}}) {
    SCOPED_TRACE(format);
    // The importer owns the scene it returns, so it must live until the export is done. The same
    // holds for reader below, whose mesh is used to the end of the round.
    Assimp::Importer importer;
    const aiScene* rig = importer.ReadFile(glb, aiProcess_ValidateDataStructure);
    ASSERT_TRUE(rig) << importer.GetErrorString();
    const std::string in = kWork + "/input/attr-srgb-colours." + extension;
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(rig, format, in), AI_SUCCESS) << exporter.GetErrorString();
    Assimp::Importer reader;
    // The expected colours are taken from the exported file and not from the rig, so whatever
    // rounding the exporter did is already in them and only the conversion is measured.
    const aiScene* file = reader.ReadFile(in, aiProcess_ValidateDataStructure);
    ASSERT_TRUE(file && file->mNumMeshes == 1 && file->mMeshes[0]->mColors[0]);
    const aiMesh& mesh = *file->mMeshes[0];
    const std::string out = kWork + "/attr-srgb-colours-" + extension + ".glb";
    RunConvertTo(in, out);
    const tinygltf::Model written = Load(out);
    ASSERT_EQ(written.meshes.size(), 1u);
    const tinygltf::Primitive& p = written.meshes[0].primitives.at(0);
    ASSERT_TRUE(p.attributes.count("COLOR_0"));
    const std::vector<double> colours = Floats(written, p.attributes.at("COLOR_0"));
    // Every corner's colour, decoded, is a written vertex's, and every
    // written colour is a decoded corner's.
    std::vector<bool> used(colours.size() / 4, false);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiColor4D& c = mesh.mColors[0][v];
      const double expected[4] = {LinearOfSrgbValue(c.r), LinearOfSrgbValue(c.g),
                                  LinearOfSrgbValue(c.b), c.a};
      bool found = false;
      // The loop does not stop at the first match, because several written vertices can have the
      // same colour and each must be marked as used. Stopping early would leave the others
      // unmarked and fail the check after the corners.
      for (size_t w = 0; w < used.size(); ++w) {
        bool same = true;
        for (int k = 0; k < 4; ++k)
          same = same && std::abs(colours[4 * w + k] - expected[k]) < kFloat;
        if (same) found = used[w] = true;
      }
      EXPECT_TRUE(found) << "corner " << v << " (" << c.r << ", " << c.g << ", " << c.b << ", "
                         << c.a << ") has no vertex of its linear colour";
    }
    for (size_t w = 0; w < used.size(); ++w) EXPECT_TRUE(used[w]) << "vertex " << w;
  }
}

// A normal map needs a tangent space, and a file that has none gets one:
// glTF's tangent points along increasing u, and normal x tangent times w
// along increasing v (up in the image), on a flat mesh whose UVs are a
// linear map of its place, so that every triangle agrees. Mirrored UVs
// turn w.
TEST(CarriedAttributes, ANormalMappedMeshWithoutTangentsGetsTheTangentsOfItsUvs) {
  // The matrices are filled row by row and turn a place (x, y) into (u, v). The determinant of the
  // first is 0.8 * 0.6 + 0.2 * 0.1 = 0.5 and that of the second is -0.5, and this sign is what
  // makes the second one mirrored.
  const Eigen::Matrix2d plain = (Eigen::Matrix2d() << 0.8, 0.2, -0.1, 0.6).finished();
  const Eigen::Matrix2d mirrored = (Eigen::Matrix2d() << -0.8, 0.2, 0.1, 0.6).finished();
  for (const auto& [name, uvOfPlace] :
       {std::pair<std::string, Eigen::Matrix2d>{"plain", plain}, {"mirrored", mirrored}}) {
    SCOPED_TRACE(name);
    const std::string in = kWork + "/input/attr-made-tangents-" + name + ".glb";
    Save(in, WriteRig(RigWithNormalMapAndNoTangents(uvOfPlace), true));
    // The places along which u and v increase by one while the other stays.
    const Eigen::Matrix2d placeOfUv = uvOfPlace.inverse();
    // The columns of the inverse are the steps in place for one step in u and one in v. For the
    // plain matrix they are (1.2, 0.2) and (-0.4, 1.6).
    const Eigen::Vector3d alongU(placeOfUv(0, 0), placeOfUv(1, 0), 0.0);
    const Eigen::Vector3d alongV(placeOfUv(0, 1), placeOfUv(1, 1), 0.0);
    const Eigen::Vector3d tangent = alongU.normalized();
    // The mesh faces +z, so UnitZ stands for its normal. For the plain matrix the cross product is
    // about (-0.16, 0.99), and its dot product with alongV is about 1.64, which gives w = 1. For
    // the mirrored one the result is about -1.64 and w = -1.
    const double w = Eigen::Vector3d::UnitZ().cross(tangent).dot(alongV) < 0.0 ? -1.0 : 1.0;
    // This tests the expectation itself, before any file is read: the two matrices must really
    // cover both signs of w.
    EXPECT_EQ(w, name == "plain" ? 1.0 : -1.0);
    const std::string converted = kWork + "/attr-made-tangents-" + name + ".glb";
    const std::string split = kWork + "/attr-made-tangents-" + name + "-split.glb";
    RunConvertTo(in, converted);
    RunSplitAt(in, "B", split);
    for (const std::string& path : {converted, split}) {
      SCOPED_TRACE(path);
      const tinygltf::Model out = Load(path);
      const tinygltf::Primitive& p = out.meshes.at(0).primitives.at(0);
      ASSERT_TRUE(p.attributes.count("TANGENT")) << "no tangents written";
      const std::vector<double> tangents = Floats(out, p.attributes.at("TANGENT"));
      // One tangent of four numbers is required for each written vertex.
      ASSERT_EQ(tangents.size() / 4, out.accessors.at(p.attributes.at("POSITION")).count);
      for (size_t v = 0; v < tangents.size() / 4; ++v) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(tangents[4 * v + k], tangent[k], kFloat) << "vertex " << v << ", " << k;
        }
        // The sign is compared exactly, since 1 and -1 are the only values glTF allows for it.
        EXPECT_EQ(tangents[4 * v + 3], w) << "vertex " << v;
      }
    }
  }
}

// The plain rig read by assimp, with a point light "Key" on a node of its
// name: a scene for assimp's exporters, which copy no light read from glTF.
std::unique_ptr<aiScene> PlainRigWithPointLight(const std::string& glb, const aiColor3D& colour) {
  Assimp::Importer importer;
  if (!importer.ReadFile(glb, aiProcess_ValidateDataStructure)) return nullptr;
  // The importer would delete its scene when this function returns. GetOrphanedScene hands the
  // scene over, and the unique_ptr then frees it.
  std::unique_ptr<aiScene> scene(importer.GetOrphanedScene());
  aiNode* root = scene->mRootNode;
  // Assimp keeps children in a plain array, so adding one means making a longer array and copying
  // the pointers. It must come from new[] because the node's destructor releases it with delete[].
  // Only the old array is deleted, since the nodes in it live on in the new one.
  aiNode** children = new aiNode*[root->mNumChildren + 1];
  std::copy(root->mChildren, root->mChildren + root->mNumChildren, children);
  children[root->mNumChildren] = new aiNode("Key");
  children[root->mNumChildren]->mParent = root;
  children[root->mNumChildren]->mTransformation.a4 = 2.0;
  delete[] root->mChildren;
  root->mChildren = children;
  // The count is raised last because the lines above use the old value as the index of the new
  // node.
  ++root->mNumChildren;
  scene->mLights = new aiLight*[1];
  // Assimp ties a light to its place only by name, so the light and the node added above must both
  // be called "Key". The scene's destructor frees the light and its array.
  scene->mLights[0] = new aiLight();
  scene->mLights[0]->mName = "Key";
  scene->mLights[0]->mType = aiLightSource_POINT;
  scene->mLights[0]->mColorDiffuse = colour;
  scene->mLights[0]->mColorSpecular = colour;
  scene->mNumLights = 1;
  return scene;
}

// FBX and Collada state no unit for a light's intensity (glTF's is the
// candela): the file's number is written unchanged, colour times intensity
// as the file gives it, and the report says so. A glTF source says nothing.
TEST(CarriedAttributes, ALightOfAFileThatStatesNoUnitKeepsItsNumberAndTheReportSaysSo) {
  const std::string line =
      "light intensity units (the file states none; its numbers are written as candela): 1";
  const std::string lit = kWork + "/input/attr-light-unit-lit.glb";
  // A glTF source with a light comes first as the counterexample: the unit line must be absent
  // from its report, which shows that the line depends on the source format and not merely on
  // there being a light.
  Save(lit, WriteRig(RigWithLight(), true));
  const std::string fromGlb = RunConvertTo(lit, kWork + "/attr-light-unit-glb.glb");
  EXPECT_EQ(fromGlb.find("light intensity units"), std::string::npos) << fromGlb;
  const std::string glb = kWork + "/input/attr-light-unit.glb";
  Save(glb, WriteRig(PlainAttributeRig(), true));
  for (const auto& [format, extension] :
       {std::pair<const char*, const char*>{"fbxa", "fbx"}, {"collada", "dae"}}) {
    SCOPED_TRACE(format);
    // The three channels differ and lie far above 1, so a channel swap, a clamp to 1 or a changed
    // unit would show in the numbers.
    const std::unique_ptr<aiScene> rig = PlainRigWithPointLight(glb, aiColor3D(500, 250, 125));
    ASSERT_TRUE(rig);
    const std::string in = kWork + "/input/attr-light-unit." + extension;
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(rig.get(), format, in), AI_SUCCESS) << exporter.GetErrorString();
    Assimp::Importer reader;
    const aiScene* file = reader.ReadFile(in, aiProcess_ValidateDataStructure);
    ASSERT_TRUE(file && file->mNumLights == 1);
    // As with the colours, the file as assimp reads it back is the reference, so a scaling done by
    // the exporter does not count against the conversion.
    const aiColor3D& given = file->mLights[0]->mColorDiffuse;
    const std::string out = kWork + "/attr-light-unit-" + extension + ".glb";
    const std::string report = RunConvertTo(in, out);
    EXPECT_NE(report.find(line), std::string::npos) << report;
    const tinygltf::Model written = Load(out);
    ASSERT_EQ(written.lights.size(), 1u);
    const tinygltf::Light& light = written.lights[0];
    ASSERT_EQ(light.color.size(), 3u);
    // Only the product is compared, because the same light can be divided between colour and
    // intensity in many ways: (1, 0.5, 0.25) at 500 equals (500, 250, 125) at 1. The tolerance is
    // relative to red, the rig's largest channel, so at 500 it is 0.0005 for all three.
    EXPECT_NEAR(light.color[0] * light.intensity, given.r, kFloat * given.r);
    EXPECT_NEAR(light.color[1] * light.intensity, given.g, kFloat * given.r);
    EXPECT_NEAR(light.color[2] * light.intensity, given.b, kFloat * given.r);
  }
}

// A primitive's triangles, each as its three corners' places (sorted), in
// any order.
std::multiset<std::vector<double>> Triangles(const tinygltf::Model& model,
                                             const tinygltf::Primitive& primitive) {
  const std::vector<double> places = Floats(model, primitive.attributes.at("POSITION"));
  const tinygltf::Accessor& a = model.accessors.at(primitive.indices);
  const tinygltf::BufferView& view = model.bufferViews.at(a.bufferView);
  const unsigned char* at = model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset;
  std::multiset<std::vector<double>> triangles;
  // Takes the indices three at a time and leaves out an incomplete triple at the end. The
  // primitive must be indexed, and without indices the .at() above throws.
  for (size_t t = 0; t + 2 < a.count; t += 3) {
    std::vector<std::vector<double>> corners;
    for (size_t k = 0; k < 3; ++k) {
      uint32_t index = 0;
      // Any type other than unsigned int is read as 16-bit, so byte indices must not come in here.
      // The values are copied with memcpy because the byte buffer gives no promise of alignment.
      if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        std::memcpy(&index, at + 4 * (t + k), 4);
      } else {
        uint16_t small = 0;
        std::memcpy(&small, at + 2 * (t + k), 2);
        index = small;
      }
      std::vector<double> corner;
      // Rounded to float32's reach here, so that the source and the
      // written file's values compare equal.
      for (int c = 0; c < 3; ++c) corner.push_back(std::round(places.at(3 * index + c) * 1e5));
      corners.push_back(corner);
    }
    // Sorting the corners makes the triangle independent of which corner it starts with, and also
    // of its winding. The nine numbers are then put into one key, and the multiset keeps repeated
    // triangles so that their number counts too.
    std::sort(corners.begin(), corners.end());
    std::vector<double> flat;
    for (const auto& corner : corners) flat.insert(flat.end(), corner.begin(), corner.end());
    triangles.insert(flat);
  }
  return triangles;
}

// One mesh of two materials is one mesh of two primitives on the node of
// the source's, under the source's mesh and node names, with one skin,
// each primitive's triangles where the source's are.
TEST(CarriedAttributes, AMeshOfTwoMaterialsComesBackAsOneMeshOfTwoPrimitivesWithOneSkin) {
  const tinygltf::Model built = RigWithTwoMaterialsInOneMesh();
  const std::string in = kWork + "/input/attr-two-materials.glb";
  Save(in, WriteRig(built, true));
  const tinygltf::Model source = Load(in);
  std::string node;
  // The node's name is read from the source file, so the test follows the rig if the node there is
  // renamed.
  for (const tinygltf::Node& n : source.nodes) {
    if (n.mesh == 0) node = n.name;
  }
  const std::string converted = kWork + "/attr-two-materials.glb";
  const std::string split = kWork + "/attr-two-materials-split.glb";
  RunConvertTo(in, converted);
  RunSplitAt(in, "Spine.001", split);
  for (const std::string& path : {converted, split}) {
    SCOPED_TRACE(path);
    const tinygltf::Model out = Load(path);
    ASSERT_EQ(out.meshes.size(), 1u);
    EXPECT_EQ(out.meshes[0].name, "BodyMesh");
    EXPECT_EQ(out.skins.size(), 1u);
    const tinygltf::Node* holder = nullptr;
    for (const tinygltf::Node& n : out.nodes) {
      if (n.mesh == 0) holder = &n;
    }
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->name, node);
    // There is exactly one skin, so index 0 is the only valid one, and both primitives share it
    // through this single node.
    EXPECT_EQ(holder->skin, 0);
    ASSERT_EQ(out.meshes[0].primitives.size(), 2u);
    // Primitives are paired by index, so their order must be kept as well. Their triangles are
    // compared by place because the written file may number its vertices differently.
    for (size_t p = 0; p < 2; ++p) {
      const tinygltf::Primitive& a = source.meshes[0].primitives[p];
      const tinygltf::Primitive& b = out.meshes[0].primitives[p];
      ASSERT_GE(b.material, 0);
      EXPECT_EQ(out.materials.at(b.material).name, source.materials.at(a.material).name);
      EXPECT_EQ(Triangles(out, b), Triangles(source, a)) << "primitive " << p;
    }
  }
}

}  // namespace
}  // namespace orvane::runner
