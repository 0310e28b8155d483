// The page of --html, opened in Debian's headless chromium: three.js skins
// both embedded rigs as the runner's host deforms them, in the split bone's,
// the next bone's and an ancestor's turns and in the test pose; the panel
// shows the report's verdict, lines and figures, in red when a check failed;
// and the screenshot shows both rigs.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "control/Host.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/record/ClipHost.h"
#include "runner/record/ClipPose.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/ClipCheck.h"
#include "runner/report/HtmlPage.h"
#include "runner/report/ReportChecks.h"
#include "runner/report/SceneCapture.h"
#include "runner/report/TestPose.h"
#include "tests/runner/support/GltfBuffers.h"
#include "tests/runner/support/GltfRig.h"

namespace orvane::runner {
namespace {

using nlohmann::json;

const std::string kWork = ORVANE_PAGE_WORK "/";
const std::string kExamples = ORVANE_EXAMPLES "/";
constexpr char kRed[] = "rgb(255, 92, 92)";
constexpr char kGreen[] = "rgb(95, 211, 141)";
constexpr char kAmber[] = "rgb(240, 184, 90)";

std::string WorkFile(const std::string& name) {
  return kWork + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

// One pose of the page: a bone turned about one of its own axes, on top of
// the test pose when testPose.
struct PagePose {
  std::string bone;
  char axis = 'Z';
  double degrees = 0.0;
  bool testPose = false;
  std::string clip;
  double time = 0.0;
};

// A bone's turn (none for an empty bone), on top of the test pose when
// testPose and of the clip at its time when clip is given.
PagePose Turn(const std::string& bone, char axis, double degrees, bool testPose = false,
              const std::string& clip = "", double time = 0.0) {
  PagePose p;
  p.bone = bone;
  p.axis = axis;
  p.degrees = degrees;
  p.testPose = testPose;
  p.clip = clip;
  p.time = time;
  return p;
}

json PoseJson(const PagePose& p) {
  return {{"bone", p.bone},       {"axis", std::string(1, p.axis)},
          {"degrees", p.degrees}, {"testPose", p.testPose},
          {"clip", p.clip},       {"time", p.time}};
}

// Opens page in chromium through the reading script and returns its answer.
json ReadPage(const std::string& page, const std::vector<PagePose>& poses,
              const std::string& screenshot, bool files = false) {
  json request = {{"poses", json::array()}, {"screenshot", screenshot}, {"files", files}};
  for (const PagePose& p : poses) request["poses"].push_back(PoseJson(p));
  // The first turned pose is also set through the page's controls.
  for (const PagePose& p : poses) {
    if (p.bone.empty() || p.testPose || !p.clip.empty()) continue;
    request["controls"] = PoseJson(p);
    break;
  }
  const std::string requestFile = page + ".request.json", answerFile = page + ".answer.json";
  WriteFileAtomically(requestFile, request.dump());
  std::filesystem::remove(answerFile);
  const std::string command = std::string("'") + ORVANE_NODE + "' '" + ORVANE_READ_PAGE + "' '" +
                              ORVANE_TEST_MODULES + "' '" + page + "' '" + requestFile + "' '" +
                              answerFile + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  if (!std::filesystem::exists(answerFile)) return json::object();
  return json::parse(ReadTextFile(answerFile));
}

// The host's deformed points of each mesh of the scene file in pose, as the
// runner deforms them: chains muted, the test pose, then the bone's turn in
// its own frame.
std::vector<MeshCapture> RunnerPoints(const std::string& file, const PagePose& pose) {
  SceneInput input = ReadSceneInput(file);
  BuildHostScene(input.record, file);
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    if (host::TypeOf(ref) == "root") host::SetMuted(ref, true);
  }
  if (pose.testPose) ApplyTestPose();
  if (!pose.bone.empty()) {
    const XSI::CRef bone = host::Find(pose.bone);
    EXPECT_TRUE(host::Exists(bone)) << pose.bone;
    const Eigen::Vector3d axis = pose.axis == 'X'   ? Eigen::Vector3d::UnitX()
                                 : pose.axis == 'Y' ? Eigen::Vector3d::UnitY()
                                                    : Eigen::Vector3d::UnitZ();
    host::Pose turn = host::Pose::Identity();
    turn.linear() = Eigen::AngleAxisd(pose.degrees * M_PI / 180.0, axis).toRotationMatrix();
    host::PutGlobal(bone, host::Global(bone) * turn);
  }
  return Capture().meshes;
}

// The largest distance between the page's points (x y z after each other)
// and the host's.
double LargestDistance(const json& page, const std::vector<Eigen::Vector3d>& host) {
  EXPECT_EQ(page.size(), host.size() * 3);
  double largest = 0.0;
  for (size_t i = 0; i < host.size() && 3 * i + 2 < page.size(); ++i) {
    const Eigen::Vector3d p(page[3 * i].get<double>(), page[3 * i + 1].get<double>(),
                            page[3 * i + 2].get<double>());
    largest = std::max(largest, (p - host[i]).norm());
  }
  return largest;
}

// Per point of mesh: whether it has weight on a deformer carried by an
// effector that hangs elsewhere than under its chain's last bone. The glTF
// writer hangs every effector under its chain's last bone, so in a pose
// such a point follows that bone's turn in the file and not in the host.
std::vector<bool> CarriedByAnEffectorElsewhere(const MeshCapture& mesh) {
  std::vector<bool> carried(mesh.points, false);
  for (const EnvelopeCapture& e : mesh.envelopes) {
    const size_t n = e.deformers.size();
    for (size_t d = 0; d < n; ++d) {
      const DeformerCapture& state = e.deformerStates[d];
      if (state.carrier.empty() || state.carrierUnderLastBone) continue;
      for (size_t p = 0; p < mesh.points; ++p) {
        if (e.weights.At(p, d) != 0.0) carried[p] = true;
      }
    }
  }
  return carried;
}

// The largest distance between the page's points and the host's, over the
// points not carried by an effector elsewhere; how many those are.
std::pair<double, size_t> LargestDistanceOfFree(const json& page, const MeshCapture& mesh) {
  EXPECT_EQ(page.size(), mesh.rest.size() * 3);
  const std::vector<bool> carried = CarriedByAnEffectorElsewhere(mesh);
  double largest = 0.0;
  size_t free = 0;
  for (size_t i = 0; i < mesh.rest.size() && 3 * i + 2 < page.size(); ++i) {
    if (carried[i]) continue;
    ++free;
    const Eigen::Vector3d p(page[3 * i].get<double>(), page[3 * i + 1].get<double>(),
                            page[3 * i + 2].get<double>());
    largest = std::max(largest, (p - mesh.rest[i]).norm());
  }
  return {largest, free};
}

// The runner's own deformed points of each mesh of the scene file as its
// clip of that name poses it at time t (the report's clip check), by full
// name; with, per mesh, the points an effector elsewhere carries.
struct ClipPoints {
  std::map<std::string, std::vector<Eigen::Vector3d>> points;
  std::map<std::string, MeshCapture> meshes;
};

ClipPoints RunnerClipPoints(const std::string& file, const std::string& clipName, double t) {
  SceneInput input = ReadSceneInput(file);
  BuildHostScene(input.record, file);
  ClipPoints out;
  for (MeshCapture& m : Capture().meshes) out.meshes[m.name] = std::move(m);
  const ClipScene scene = CaptureClipScene();
  for (const ClipRecord& clip : input.record.clips) {
    if (clip.name != clipName) continue;
    const NodeChannels on =
        FindNodeChannels(clip, scene.nodes, DriversByName(scene.nodes), nullptr, nullptr);
    for (const ClipMesh& mesh : scene.meshes) {
      out.points[mesh.name] = DeformAt(scene, mesh, clip, on, t);
    }
  }
  return out;
}

std::string Describe(const PagePose& p) {
  std::ostringstream s;
  s << (p.testPose ? "test pose + " : "") << (p.bone.empty() ? "rest" : p.bone) << " " << p.axis
    << " " << p.degrees;
  return s.str();
}

// The page's report figure in a pose of a clip is one line: the JSON
// report's own figure of that clip, its largest move as a fraction of the
// mesh's size (the limit over the tolerance) and where it was found, green
// when the clip passed, red when it failed, amber for a NOTE of sampled
// targets.
void ExpectClipFigure(const json& seen, const json& report, const std::string& clip,
                      double tolerance) {
  const json* figure = nullptr;
  for (const json& c : report["clips"]) {
    if (c["name"] == clip) figure = &c;
  }
  ASSERT_NE(figure, nullptr) << report["clips"];
  ASSERT_EQ(seen["reportLines"].size(), 1u) << seen["reportLines"];
  const json& line = seen["reportLines"][0];
  const std::string text = line["text"];
  const std::string head = "report, clip \"" + clip + "\" at its " +
                           std::to_string((*figure)["times"].get<size_t>()) +
                           " times: largest move ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  const double move = (*figure)["largestMove"], limit = (*figure)["limit"];
  const double shown = std::stod(text.substr(head.size()));
  EXPECT_NEAR(shown, move * tolerance / limit, 5e-3 * move * tolerance / limit) << text;
  const std::string mesh = (*figure)["mesh"];
  if (!mesh.empty()) {
    EXPECT_NE(text.find(mesh + " point " + std::to_string((*figure)["point"].get<size_t>())),
              std::string::npos)
        << text;
  }
  const char* colour = (*figure)["passed"] ? kGreen : (*figure)["sampled"].empty() ? kRed : kAmber;
  EXPECT_EQ(line["colour"], colour) << text;
}

// Splits scene with the page, the result and the JSON report written; the
// exit code.
int SplitWithPage(const std::string& scene, SplitOptions& options) {
  options.scene = scene;
  if (options.module.empty()) options.module = ORVANE_MODULE_PATH;
  options.html = WorkFile("page.html");
  options.out = WorkFile("after.json");
  options.reportJson = WorkFile("report.json");
  std::ostringstream out, err;
  const int code = RunSplit(options, out, err);
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("Wrote the page to "), std::string::npos) << out.str();
  return code;
}

// A split and the poses its page is read in: the split bone's, the next
// bone's and an ancestor's turns, each about another axis, the test pose
// and a turn on top of it.
struct PageCase {
  std::string name, scene, select;
  std::vector<std::string> bones;  // of both rigs, in the page's order
  std::vector<PagePose> poses;
  double tolerance;  // the report's
};

std::vector<PageCase> Cases() {
  const std::string fbx = ORVANE_ASSIMP_MODELS "/FBX/huesitos.fbx";
  return {
      {"arm",
       kExamples + "arm.json",
       "B2",
       {"B1", "B2", "B3"},
       {Turn("", 'Z', 0, false), Turn("B2", 'Z', 40, false), Turn("B3", 'X', -65, false),
        Turn("B1", 'Y', 30, false), Turn("", 'Z', 0, true), Turn("B2", 'X', 90, true)},
       kMoveTolerance},
      {"huesitos",
       fbx,
       "Bone_002",
       {"Bone", "Bone_001", "Bone_002", "Bone_004", "Bone_005", "Bone_006", "bone", "Bone_003",
        "Bone_007", "Bone_008"},
       {Turn("", 'Z', 0, false), Turn("Bone_002", 'Z', 40, false),
        Turn("Bone_004", 'X', -65, false), Turn("Bone_001", 'Y', 30, false), Turn("", 'Z', 0, true),
        Turn("", 'Z', 0, false, "Armature|Action", 0.5),
        Turn("", 'Z', 0, false, "Armature|Action", 2.25)},
       kFloat32MoveTolerance},
  };
}

TEST(HtmlPage, ThreeJsSkinsBothRigsAsTheRunnerDeformsThemInEveryPose) {
  for (const PageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    SplitOptions options;
    options.selection.nodes = {c.select};
    ASSERT_EQ(SplitWithPage(c.scene, options), kExitOk);
    const std::string shot = kWork + c.name + "-page.png";
    const json page = ReadPage(options.html, c.poses, shot);
    ASSERT_TRUE(page.contains("poses")) << page.dump();
    EXPECT_EQ(page["error"], "");
    EXPECT_EQ(page["loadError"], "");
    EXPECT_EQ(page["consoleErrors"], json::array());
    EXPECT_EQ(page["labels"], json({"before the split", "after the split"}));
    EXPECT_EQ(page["bones"], json({c.bones, c.bones}));
    EXPECT_EQ(page["verdict"]["colour"], kGreen);
    EXPECT_NE(page["verdict"]["text"].get<std::string>().find("All checks passed"),
              std::string::npos);
    for (const json& line : page["lines"]) {
      EXPECT_EQ(line["text"].get<std::string>().rfind("FAIL", 0), std::string::npos) << line;
    }

    ASSERT_EQ(page["poses"].size(), c.poses.size());
    const std::vector<MeshCapture> rest = RunnerPoints(c.scene, c.poses[0]);
    for (size_t i = 0; i < c.poses.size(); ++i) {
      if (!c.poses[i].clip.empty()) continue;  // below
      SCOPED_TRACE(Describe(c.poses[i]));
      const json& seen = page["poses"][i];
      const std::vector<MeshCapture> before = RunnerPoints(c.scene, c.poses[i]);
      const std::vector<MeshCapture> after = RunnerPoints(options.out, c.poses[i]);
      ASSERT_EQ(before.size(), 1u);
      ASSERT_EQ(after.size(), 1u);
      const MeshCapture& mesh = before[0];
      const double size = mesh.size;
      // The runner's own figures: before and after agree within the
      // report's tolerance, but for points the report's NOTE names.
      std::vector<bool> noted(mesh.points, false);
      for (size_t p = 0; p < mesh.rest.size(); ++p) {
        noted[p] = (mesh.rest[p] - after[0].rest[p]).norm() > c.tolerance * size;
      }
      const std::vector<bool> carried = CarriedByAnEffectorElsewhere(mesh);
      for (size_t p = 0; p < mesh.points; ++p) EXPECT_TRUE(!noted[p] || carried[p]) << p;
      // three.js's skinning of each file agrees with the host's deformation
      // of the same scene to float32 rounding, on every point that follows
      // no effector the glTF writer hangs elsewhere.
      const auto [beforeDistance, beforeFree] =
          LargestDistanceOfFree(seen["points"][0][mesh.name], mesh);
      const auto [afterDistance, afterFree] =
          LargestDistanceOfFree(seen["points"][1][mesh.name], after[0]);
      EXPECT_LE(beforeDistance, kFloat32MoveTolerance * size);
      EXPECT_LE(afterDistance, kFloat32MoveTolerance * size);
      EXPECT_GT(beforeFree, mesh.points / 2);
      EXPECT_GT(afterFree, mesh.points / 2);
      // Every pose but the rest moves the points.
      if (i > 0) {
        EXPECT_GT(LargestDistance(seen["points"][0][mesh.name], rest[0].rest), 0.02 * size);
      }
      // three.js skins before and after alike, and the live figure says so
      // in green.
      EXPECT_LE(seen["figure"]["fraction"].get<double>(), kFloat32MoveTolerance);
      EXPECT_EQ(seen["live"]["colour"], kGreen) << seen["live"];
    }
    // At times of the file's clip, three.js agrees with the runner's own
    // deformation (the report's clip check) of each file, and the two
    // rigs with each other.
    for (size_t i = 0; i < c.poses.size(); ++i) {
      const PagePose& p = c.poses[i];
      if (p.clip.empty()) continue;
      SCOPED_TRACE(p.clip + " at " + std::to_string(p.time));
      const std::string files[] = {c.scene, options.out};
      for (size_t r = 0; r < 2; ++r) {
        const ClipPoints runner = RunnerClipPoints(files[r], p.clip, p.time);
        ASSERT_FALSE(runner.points.empty()) << files[r];
        for (const auto& [name, points] : runner.points) {
          const MeshCapture& mesh = runner.meshes.at(name);
          MeshCapture posed = mesh;
          posed.rest = points;
          const auto [distance, free] =
              LargestDistanceOfFree(page["poses"][i]["points"][r][mesh.name], posed);
          EXPECT_LE(distance, kFloat32MoveTolerance * mesh.size) << name << " rig " << r;
          EXPECT_GT(free, mesh.points / 2);
        }
      }
      EXPECT_GT(LargestDistance(page["poses"][i]["points"][0][rest[0].name], rest[0].rest),
                0.02 * rest[0].size);
      EXPECT_EQ(page["poses"][i]["live"]["colour"], kGreen);
      // Beside it, the report's own figure of the clip, in green.
      const json report = json::parse(ReadTextFile(options.reportJson));
      ExpectClipFigure(page["poses"][i], report, p.clip, c.tolerance);
      EXPECT_EQ(page["poses"][i]["reportLines"][0]["colour"], kGreen);
    }
    // The page's own controls pose the rigs as its script does.
    ASSERT_TRUE(page.contains("controls"));
    EXPECT_EQ(page["controls"]["points"], page["poses"][1]["points"]);
    EXPECT_EQ(page["controls"]["degreesText"], "40°");
    // Where the report has a figure (at rest, in the test pose) the page
    // shows it.
    EXPECT_NE(page["poses"][0]["reportFigure"].get<std::string>().find("at rest: largest move"),
              std::string::npos);
    EXPECT_NE(page["poses"][4]["reportFigure"].get<std::string>().find("in the test pose"),
              std::string::npos);
    EXPECT_NE(page["poses"][1]["reportFigure"].get<std::string>().find("no figure"),
              std::string::npos);

    // Both rigs are drawn: each half of the view holds many lit pixels.
    ASSERT_TRUE(page.contains("screenshot"));
    EXPECT_GT(page["screenshot"]["left"].get<int>(), 2000) << page["screenshot"];
    EXPECT_GT(page["screenshot"]["right"].get<int>(), 2000) << page["screenshot"];
    EXPECT_TRUE(std::filesystem::exists(shot));
  }
}

// A chain of three joints A-B-C skinning a point at each, and the .glb file
// of it with one clip, "Wave", that turns B about Z: 0 degrees at 0 s, 60 at
// 1 s, -30 at 2 s, rotations interpolated linearly (slerp).
struct WavingRig {
  GltfRig rig;
  std::vector<double> times = {0.0, 1.0, 2.0};
  std::vector<double> degrees = {0.0, 60.0, -30.0};
  int b = 0, c = 0;

  WavingRig() {
    const int a = rig.Add("A", -1, {0, 0, 0});
    b = rig.Add("B", a, {0, 2, 0});
    c = rig.Add("C", b, {0, 2, 0});
    rig.joints = {a, b, c};
    rig.SkinEachJoint();
  }

  Eigen::Quaterniond Turn(double d) const {
    return Eigen::Quaterniond(Eigen::AngleAxisd(d * M_PI / 180.0, Eigen::Vector3d::UnitZ()));
  }

  // The glTF definition of the clip at time t, evaluated in double
  // precision: B's rotation between its two keys, C turned by cTurn degrees
  // about its own Z, then linear blend skinning.
  std::vector<Eigen::Vector3d> PointsAt(double t, double cTurn = 0.0) const {
    GltfRig posed = rig;
    // Bound where the nodes stand at rest.
    for (int joint : rig.joints) posed.bindOverride.emplace_back(joint, rig.Global(joint));
    size_t k = 0;
    while (k + 2 < times.size() && t > times[k + 1]) ++k;
    const double u = std::clamp((t - times[k]) / (times[k + 1] - times[k]), 0.0, 1.0);
    posed.nodes[b].rotation = Turn(degrees[k]).slerp(u, Turn(degrees[k + 1]));
    posed.nodes[c].rotation = posed.nodes[c].rotation * Turn(cTurn);
    return posed.PosedPoints();
  }

  std::string Glb() const {
    tinygltf::Model model;
    tinygltf::TinyGLTF io;
    std::string error, warning;
    const std::string glb = rig.Glb();
    EXPECT_TRUE(io.LoadBinaryFromMemory(&model, &error, &warning,
                                        reinterpret_cast<const unsigned char*>(glb.data()),
                                        static_cast<unsigned>(glb.size())))
        << error;
    std::vector<float> input, output;
    for (size_t k = 0; k < times.size(); ++k) {
      input.push_back(static_cast<float>(times[k]));
      const Eigen::Quaterniond q = Turn(degrees[k]);
      output.insert(output.end(), {float(q.x()), float(q.y()), float(q.z()), float(q.w())});
    }
    tinygltf::AnimationSampler sampler;
    sampler.input = AppendFloats(model, input, TINYGLTF_TYPE_SCALAR, 1);
    model.accessors.back().minValues = {input.front()};
    model.accessors.back().maxValues = {input.back()};
    sampler.output = AppendFloats(model, output, TINYGLTF_TYPE_VEC4, 4);
    sampler.interpolation = "LINEAR";
    tinygltf::AnimationChannel channel;
    channel.sampler = 0;
    channel.target_node = b;
    channel.target_path = "rotation";
    tinygltf::Animation wave;
    wave.name = "Wave";
    wave.samplers.push_back(sampler);
    wave.channels.push_back(channel);
    model.animations.push_back(wave);
    model.buffers[0].uri.clear();
    std::ostringstream out;
    EXPECT_TRUE(io.WriteGltfSceneToStream(&model, out, false, true));
    return out.str();
  }
};

TEST(HtmlPage, TheClipControlsPoseBothRigsByTheFilesAnimations) {
  const WavingRig waving;
  PageInput input{"waving", {}, nullptr, kFloat32MoveTolerance};
  const std::string glb = waving.Glb();
  for (const char* title : {"before the split", "after the split"}) {
    input.rigs.push_back({title, glb, {{"A", "", {"B", "C"}, false}}, {}});
  }
  const std::string html = WorkFile("waving.html");
  WriteFileAtomically(html, RenderHtmlPage(input));
  const std::vector<double> times = {0.0, 0.5, 1.0, 1.5, 2.0};
  std::vector<PagePose> poses;
  for (double t : times) poses.push_back(Turn("", 'Z', 0, false, "Wave", t));
  // A turn on top of the clip turns the bone further in its own frame.
  poses.push_back(Turn("C", 'Z', 45, false, "Wave", 0.5));
  const json page = ReadPage(html, poses, "", true);
  ASSERT_TRUE(page.contains("poses")) << page.dump();
  EXPECT_EQ(page["error"], "");
  EXPECT_EQ(page["clips"], json({{"Wave"}, {"Wave"}}));
  // Each rig is the very file given, and the page carries its bytes once.
  const json bytes(std::vector<unsigned char>(glb.begin(), glb.end()));
  EXPECT_EQ(page["files"], json({bytes, bytes}));
  EXPECT_EQ(page["pieceBytes"], glb.size());
  const double size = 4.0;
  for (size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(times[i]);
    const std::vector<Eigen::Vector3d> expected = waving.PointsAt(times[i]);
    for (size_t r = 0; r < 2; ++r) {
      EXPECT_LE(LargestDistance(page["poses"][i]["points"][r]["Skin"], expected),
                kFloat32MoveTolerance * size);
    }
    EXPECT_EQ(page["poses"][i]["live"]["colour"], kGreen);
  }
  // The clip moves the points, and a turn on top of it moves them further.
  EXPECT_GT(LargestDistance(page["poses"][1]["points"][0]["Skin"], waving.PointsAt(0.0)), 0.5);
  EXPECT_GT(LargestDistance(page["poses"][5]["points"][0]["Skin"], waving.PointsAt(0.5)), 0.1);
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_LE(LargestDistance(page["poses"][5]["points"][r]["Skin"], waving.PointsAt(0.5, 45)),
              kFloat32MoveTolerance * size);
  }
}

TEST(HtmlPage, APageKeptFromASplitThatSpoiledWeightsShowsTheFailuresInRed) {
  SplitOptions options;
  options.module = ORVANE_SPOIL_MODULE_PATH;
  options.keep = true;
  ASSERT_EQ(SplitWithPage(kExamples + "arm.json", options), kExitFailed);
  const json report = json::parse(ReadTextFile(options.reportJson));
  ASSERT_FALSE(report["fails"].empty());
  const json page =
      ReadPage(options.html, {Turn("B2", 'Z', 40, false)}, kWork + "spoiled-page.png");
  ASSERT_TRUE(page.contains("lines")) << page.dump();
  EXPECT_EQ(page["error"], "");
  EXPECT_EQ(page["verdict"]["colour"], kRed);
  // Every FAIL line of the report, in red.
  std::vector<std::string> fails;
  for (const json& line : page["lines"]) {
    const std::string text = line["text"];
    if (text.rfind("FAIL: ", 0) != 0) continue;
    fails.push_back(text.substr(6));
    EXPECT_EQ(line["colour"], kRed) << text;
  }
  EXPECT_EQ(json(fails), report["fails"]);
  // The mesh's weight figure is red.
  const json& cells = page["figures"];
  ASSERT_GE(cells.size(), 3u);
  EXPECT_EQ(cells[0]["text"], "Sleeve");
  EXPECT_EQ(cells[1]["colour"], kRed) << cells[1];
  EXPECT_NE(cells[1]["text"], "0");
  // So are the points at rest, which the report measures before glTF
  // normalises the spoiled row.
  EXPECT_EQ(cells[2]["colour"], kRed) << cells[2];
}

// At a time of a clip, the report's own figure of that clip stands beside
// the live one: red where the spoiled weights moved the points, though
// three.js, normalising the spoiled row, skins both rigs alike.
TEST(HtmlPage, APageKeptFromASplitThatSpoiledWeightsShowsTheClipsFigureInRed) {
  SplitOptions options;
  options.module = ORVANE_SPOIL_MODULE_PATH;
  options.keep = true;
  ASSERT_EQ(SplitWithPage(ORVANE_ASSIMP_MODELS "/FBX/huesitos.fbx", options), kExitFailed);
  const json report = json::parse(ReadTextFile(options.reportJson));
  ASSERT_EQ(report["clips"].size(), 1u);
  ASSERT_FALSE(report["clips"][0]["passed"]);
  const std::string clip = report["clips"][0]["name"];
  const json page = ReadPage(
      options.html, {Turn("", 'Z', 0, false, clip, 0.5), Turn("", 'Z', 0, true, clip, 0.5)}, "");
  ASSERT_EQ(page.value("poses", json::array()).size(), 2u) << page.dump();
  EXPECT_EQ(page["error"], "");
  ExpectClipFigure(page["poses"][0], report, clip, kFloat32MoveTolerance);
  EXPECT_EQ(page["poses"][0]["reportLines"][0]["colour"], kRed);
  EXPECT_EQ(page["poses"][0]["live"]["colour"], kGreen);
  // The report measures no clip in the test pose.
  EXPECT_NE(page["poses"][1]["reportFigure"].get<std::string>().find("no figure"),
            std::string::npos);
}

// show's page of one rig, posed by a bone of a chain or by a deforming null,
// skins as the host deforms.
TEST(HtmlPage, ShowWritesThePageOfOneRigThatSkinsAsTheHostDeforms) {
  const struct {
    std::string name, scene;
    PagePose pose;
  } cases[] = {
      {"spine", kExamples + "spine.json", Turn("S02", 'Z', 30)},
      {"simple_skin", ORVANE_ASSIMP_MODELS "/glTF2/simple_skin/simple_skin.gltf",
       Turn("nodes[1]", 'X', 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = WorkFile(c.name + ".html");
    const std::string orvane = std::string("'") + ORVANE_RUNNER + "' show '" + c.scene +
                               "' --html '" + html + "' > /dev/null";
    ASSERT_EQ(std::system(orvane.c_str()), 0);
    const json page = ReadPage(html, {c.pose}, "");
    ASSERT_TRUE(page.contains("poses")) << page.dump();
    EXPECT_EQ(page["error"], "");
    EXPECT_EQ(page["labels"].size(), 1u);
    EXPECT_NE(page["posable"][0].size(), 0u);
    EXPECT_EQ(page["verdict"]["text"], "one rig, no split");
    const std::vector<MeshCapture> meshes = RunnerPoints(c.scene, c.pose);
    const std::vector<MeshCapture> rest = RunnerPoints(c.scene, {});
    ASSERT_FALSE(meshes.empty());
    double moved = 0.0;
    for (size_t m = 0; m < meshes.size(); ++m) {
      const json& points = page["poses"][0]["points"][0][meshes[m].name];
      EXPECT_LE(LargestDistance(points, meshes[m].rest), kFloat32MoveTolerance * meshes[m].size)
          << meshes[m].name;
      moved = std::max(moved, LargestDistance(points, rest[m].rest) / meshes[m].size);
    }
    EXPECT_GT(moved, 0.02);
  }
}

TEST(HtmlPage, APageThatWouldOverwriteTheSceneIsRefusedAndNothingIsWritten) {
  const std::string scene = WorkFile("scene.json");
  WriteFileAtomically(scene, ReadTextFile(kExamples + "arm.json"));
  SplitOptions options;
  options.scene = scene;
  options.module = ORVANE_MODULE_PATH;
  options.html = scene;
  options.out = WorkFile("out.json");
  std::ostringstream out, err;
  EXPECT_EQ(RunSplit(options, out, err), kExitInput);
  EXPECT_NE(err.str().find("the page would overwrite"), std::string::npos) << err.str();
  EXPECT_EQ(ReadTextFile(scene), ReadTextFile(kExamples + "arm.json"));
  EXPECT_FALSE(std::filesystem::exists(options.out));
}

}  // namespace
}  // namespace orvane::runner
