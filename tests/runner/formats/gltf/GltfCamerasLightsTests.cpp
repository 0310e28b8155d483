// Cameras and lights through the runner, judged by glTF's own definition
// on the file read back with tinygltf: a node's world pose is the product
// of its ancestors' local poses (translation, rotation, scale or matrix),
// a camera looks down its node's -Z with +Y up, a light stands at its
// node's origin and shines down its -Z. Each must stand where the source
// put it, on one node where its object holds nothing else that moves, and
// every other node where it was.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <Eigen/Geometry>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runner/cli/ConvertCommand.h"
#include "runner/common/Files.h"
#include "tests/runner/support/GltfNodeLocal.h"

namespace orvane::runner {
namespace {

using nlohmann::json;

const std::string kWork = ORVANE_RIG_WORK;

tinygltf::Model Load(const std::string& path) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << path << ": " << error;
  return model;
}

void Convert(const std::string& in, const std::string& out) {
  ConvertOptions options{in, out, false};
  std::ostringstream report, errors;
  ASSERT_EQ(RunConvert(options, report, errors), kExitOk) << report.str() << errors.str();
}

// Every node of the model by name, with its world pose and parent.
struct WorldNode {
  int index = -1, parent = -1;
  Eigen::Affine3d world = Eigen::Affine3d::Identity();
};

std::map<std::string, WorldNode> WorldNodes(const tinygltf::Model& model) {
  std::map<std::string, WorldNode> out;
  std::vector<std::pair<int, int>> open;  // node, parent
  for (int root : model.scenes.at(0).nodes) open.emplace_back(root, -1);
  std::vector<Eigen::Affine3d> world(model.nodes.size(), Eigen::Affine3d::Identity());
  while (!open.empty()) {
    const auto [n, parent] = open.back();
    open.pop_back();
    const tinygltf::Node& node = model.nodes.at(size_t(n));
    world[size_t(n)] =
        (parent < 0 ? Eigen::Affine3d::Identity() : world[size_t(parent)]) * GltfNodeLocal(node);
    EXPECT_EQ(out.count(node.name), 0u) << "two nodes named " << node.name;
    out[node.name] = WorldNode{n, parent, world[size_t(n)]};
    for (int c : node.children) open.emplace_back(c, n);
  }
  return out;
}

// The node that carries the camera or light of name.
const WorldNode* Carrier(const tinygltf::Model& model,
                         const std::map<std::string, WorldNode>& nodes, const std::string& name,
                         std::string* nodeName) {
  for (const auto& [n, w] : nodes) {
    const tinygltf::Node& node = model.nodes.at(size_t(w.index));
    if (node.camera >= 0 && model.cameras.at(size_t(node.camera)).name == name) {
      *nodeName = n;
      return &w;
    }
    auto light = node.extensions.find("KHR_lights_punctual");
    if (light != node.extensions.end() &&
        model.lights.at(size_t(light->second.Get("light").GetNumberAsInt())).name == name) {
      *nodeName = n;
      return &w;
    }
  }
  return nullptr;
}

// Where a camera or light stands: its place, view (or light) direction and
// up, from the world pose of its node.
struct View {
  Eigen::Vector3d place, forward, up;
};

View ViewOf(const Eigen::Affine3d& world) {
  return {world.translation(), (world.linear() * -Eigen::Vector3d::UnitZ()).normalized(),
          (world.linear() * Eigen::Vector3d::UnitY()).normalized()};
}

Eigen::Vector3d Of(const aiVector3D& v) { return {v.x, v.y, v.z}; }

Eigen::Affine3d GlobalOf(const aiNode* node) {
  Eigen::Affine3d pose = Eigen::Affine3d::Identity();
  for (; node; node = node->mParent) {
    Eigen::Matrix4d m;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m(r, c) = node->mTransformation[r][c];
    }
    pose = Eigen::Affine3d(m) * pose;
  }
  return pose;
}

// huesitos.fbx holds a camera and a point light, each on an object of its
// own, FBX's camera looking down its object's +X: each comes back on one
// node of its object's name, at the place, view and up assimp reads from
// the file (in metres: the file states centimetres).
TEST(GltfCamerasLights, AnFbxFilesCameraAndLightComeBackOnOneNodeEachWhereTheFilePutThem) {
  const std::string fbx = std::string(ORVANE_ASSIMP_MODELS) + "/FBX/huesitos.fbx";
  const std::string out = kWork + "/cameras-huesitos.glb";
  Convert(fbx, out);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(fbx, aiProcess_ValidateDataStructure);
  ASSERT_TRUE(scene && scene->mNumCameras == 1 && scene->mNumLights == 1);
  // The file's unit in centimetres, as FBX states it.
  float unit = 0.0f;
  ASSERT_TRUE(scene->mMetaData && scene->mMetaData->Get("UnitScaleFactor", unit));
  const double metres = unit / 100.0;

  const tinygltf::Model model = Load(out);
  const std::map<std::string, WorldNode> nodes = WorldNodes(model);
  ASSERT_EQ(model.cameras.size(), 1u);
  ASSERT_EQ(model.lights.size(), 1u);
  const aiCamera& camera = *scene->mCameras[0];
  const aiLight& light = *scene->mLights[0];
  const struct {
    std::string name;
    Eigen::Vector3d place, forward, up;
    bool directed;
  } cases[] = {
      {camera.mName.C_Str(), Of(camera.mPosition), Of(camera.mLookAt), Of(camera.mUp), true},
      {light.mName.C_Str(), Of(light.mPosition), Of(light.mDirection), Of(light.mUp),
       light.mType != aiLightSource_POINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string carrier;
    const WorldNode* node = Carrier(model, nodes, c.name, &carrier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(carrier, c.name);
    EXPECT_EQ(nodes.count(c.name + "_camera") + nodes.count(c.name + "_light"), 0u);
    const Eigen::Affine3d source = GlobalOf(scene->mRootNode->FindNode(c.name.c_str()));
    const View seen = ViewOf(node->world);
    const Eigen::Vector3d place = metres * (source * c.place);
    EXPECT_LE((seen.place - place).norm(), 1e-6 * place.norm()) << seen.place.transpose();
    if (!c.directed) continue;
    EXPECT_LE((seen.forward - (source.linear() * c.forward).normalized()).norm(), 1e-6);
    EXPECT_LE((seen.up - (source.linear() * c.up).normalized()).norm(), 1e-6);
  }
}

// A pose as the scene format writes it: scale, then turns about X, Y and Z
// in degrees, then the translation.
json PoseJson(const Eigen::Vector3d& t, const Eigen::Vector3d& degrees,
              const Eigen::Vector3d& s = Eigen::Vector3d::Ones()) {
  return {{"translation", {t.x(), t.y(), t.z()}},
          {"rotation", {degrees.x(), degrees.y(), degrees.z()}},
          {"scale", {s.x(), s.y(), s.z()}}};
}

Eigen::Affine3d Pose(const Eigen::Vector3d& t, const Eigen::Vector3d& degrees,
                     const Eigen::Vector3d& s = Eigen::Vector3d::Ones()) {
  const double d = M_PI / 180.0;
  Eigen::Affine3d pose = Eigen::Affine3d::Identity();
  pose.translate(t);
  pose.rotate(Eigen::AngleAxisd(degrees.z() * d, Eigen::Vector3d::UnitZ()));
  pose.rotate(Eigen::AngleAxisd(degrees.y() * d, Eigen::Vector3d::UnitY()));
  pose.rotate(Eigen::AngleAxisd(degrees.x() * d, Eigen::Vector3d::UnitX()));
  pose.scale(s);
  return pose;
}

// The demo arm with nulls that hold cameras and lights at offsets from
// their frames, written as a glTF: each stands at its object's pose times
// its offset. Its turn goes into the object's own node where nothing else
// hangs on that node's frame; a child of the node keeps it where the node
// has children, is a skin joint, is keyed by a clip, already holds another
// camera or light, or has a scale the turn would shear.
TEST(GltfCamerasLights, EachCameraAndLightStandsAtItsObjectsPoseTimesItsOffsetOnOneNodeWhereItCan) {
  struct Null {
    std::string name, parent;
    Eigen::Affine3d global;
    Eigen::Vector3d t, degrees, scale;
  };
  const std::vector<Null> nulls = {
      {"Eye", "Scene_Root", {}, {1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
      {"Head", "Scene_Root", {}, {-2, 5, 1}, {0, 45, 0}, {2, 2, 2}},
      {"HeadTip", "Head", {}, {-2, 7, 1}, {0, 45, 0}, {2, 2, 2}},
      {"Stretched", "Scene_Root", {}, {0, 0, 4}, {0, 0, 0}, {1, 2, 3}},
      {"Spun", "Scene_Root", {}, {3, 0, 0}, {0, 0, 10}, {1, 1, 1}},
  };
  struct Item {
    std::string name, object;
    bool camera;
    Eigen::Affine3d offset;
    std::string carrier;  // the node expected to carry it
  };
  const Eigen::Affine3d fbxView = Pose({0, 0, 0}, {0, -90, 0});  // -Z turned onto +X
  const std::vector<Item> items = {
      {"EyeCam", "Eye", true, Pose({0.5, 0, 0}, {0, -90, 0}), "Eye"},
      {"EyeLamp", "Eye", false, Pose({0, 0.25, 0}, {90, 0, 0}), "Eye_light"},
      {"HeadCam", "Head", true, fbxView, "Head_camera"},
      {"Sun", "Stretched", false, Pose({0, 0, 0}, {0, 0, 45}), "Stretched_light"},
      {"SpunCam", "Spun", true, fbxView, "Spun_camera"},
      {"Bulb", "Marker", false, Eigen::Affine3d::Identity(), "Marker"},
      {"BoneCam", "B3", true, fbxView, "B3_camera"},
  };
  json scene = json::parse(ReadTextFile(std::string(ORVANE_EXAMPLES) + "/arm.json"));
  scene["orvaneScene"] = 2;
  std::map<std::string, Eigen::Affine3d> global;
  for (const Null& n : nulls) {
    scene["objects"].push_back({{"name", n.name},
                                {"type", "null"},
                                {"parent", n.parent},
                                {"global", PoseJson(n.t, n.degrees, n.scale)}});
    global[n.name] = Pose(n.t, n.degrees, n.scale);
  }
  json& content = scene["content"];
  content = {{"cameras", json::array()}, {"lights", json::array()}};
  auto matrix = [](const Eigen::Affine3d& pose) {
    json rows = json::array();
    for (int r = 0; r < 3; ++r) rows.push_back({pose(r, 0), pose(r, 1), pose(r, 2), pose(r, 3)});
    return json{{"matrix", rows}};
  };
  for (const Item& item : items) {
    if (item.camera) {
      content["cameras"].push_back({{"object", item.object},
                                    {"name", item.name},
                                    {"perspective", true},
                                    {"yfov", 0.7},
                                    {"aspectRatio", 1.5},
                                    {"znear", 0.1},
                                    {"zfar", 100},
                                    {"xmag", 1},
                                    {"ymag", 1},
                                    {"offset", matrix(item.offset)}});
    } else {
      content["lights"].push_back({{"object", item.object},
                                   {"name", item.name},
                                   {"type", "spot"},
                                   {"color", {1, 1, 1}},
                                   {"intensity", 5},
                                   {"range", 0},
                                   {"innerConeAngle", 0.2},
                                   {"outerConeAngle", 0.5},
                                   {"offset", matrix(item.offset)}});
    }
  }
  // A clip keys Spun: its pose is the clip's to set.
  scene["clips"] = {{{"name", "Spin"},
                     {"channels",
                      {{{"target", "Spun"},
                        {"property", "rotation"},
                        {"times", {0, 1}},
                        {"values", {{0, 0, 0.0871557, 0.9961947}, {0, 0, 0.5, 0.8660254}}}}}}}};
  const std::string in = kWork + "/cameras-arm.json", out = kWork + "/cameras-arm.glb";
  WriteFileAtomically(in, scene.dump());
  Convert(in, out);
  // The arm's own objects, as the scene file places them.
  const std::string armOut = kWork + "/cameras-arm-plain.glb";
  Convert(std::string(ORVANE_EXAMPLES) + "/arm.json", armOut);
  const tinygltf::Model plain = Load(armOut);
  const std::map<std::string, WorldNode> plainNodes = WorldNodes(plain);
  for (const char* name : {"Marker", "B3"}) global[name] = plainNodes.at(name).world;

  const tinygltf::Model model = Load(out);
  const std::map<std::string, WorldNode> nodes = WorldNodes(model);
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    std::string carrier;
    const WorldNode* node = Carrier(model, nodes, item.name, &carrier);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(carrier, item.carrier);
    const Eigen::Affine3d expected = global.at(item.object) * item.offset;
    const View seen = ViewOf(node->world), want = ViewOf(expected);
    EXPECT_LE((seen.place - want.place).norm(), 1e-12 * (1 + want.place.norm()));
    EXPECT_LE((seen.forward - want.forward).norm(), 1e-12);
    EXPECT_LE((seen.up - want.up).norm(), 1e-12);
  }
  // Nothing else moved: every node that carries none stands as in the file
  // written without them, or where the scene file puts it.
  for (const auto& [name, node] : plainNodes) {
    ASSERT_TRUE(nodes.count(name)) << name;
    if (name == "Marker") continue;  // carries Bulb, unturned
    EXPECT_TRUE(nodes.at(name).world.isApprox(node.world, 1e-12)) << name;
  }
  EXPECT_TRUE(nodes.at("Marker").world.isApprox(global.at("Marker"), 1e-12));
  for (const char* name : {"Head", "HeadTip", "Stretched", "Spun"}) {
    EXPECT_TRUE(nodes.at(name).world.isApprox(global.at(name), 1e-12)) << name;
  }
  EXPECT_EQ(nodes.at("HeadTip").parent, nodes.at("Head").index);
}

}  // namespace
}  // namespace orvane::runner
