// Scene files: scenes (also split ones) reload to the same scene and bytes,
// and bad documents are refused with a message that names the object.
#include <gtest/gtest.h>

#include <cstring>

#include "control/Host.h"
#include "runner/cli/BuiltInScenes.h"
#include "runner/common/InputError.h"
#include "runner/formats/json/JsonSceneDoor.h"
#include "runner/formats/json/JsonText.h"

namespace orvane::runner {
namespace {

// Round-trip and refusal tests of scene files, run against the one scene the host holds. A test
// loads a document with LoadScene, takes State() (a flat list of doubles per object) and Saved()
// (the file's bytes), loads the saved text and compares both again. Since a load replaces the
// scene, whatever is to be compared must be taken before the next LoadScene. Doubles are compared
// by their bytes, so 0.0 and -0.0 count as different. The refusal tests edit a small valid
// document and check the InputError that LoadScene throws.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Saved() { return FormatJson(SaveScene()); }

// Every object's global pose, and every bone's length, by full name.
std::vector<std::pair<std::string, std::vector<double>>> State() {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    host::Pose pose = host::Global(ref);
    // The 16 doubles of the pose's 4x4 matrix, so rotation, scale and translation are all
    // compared.
    std::vector<double> values(pose.data(), pose.data() + 16);
    if (host::TypeOf(ref) == "bone") values.push_back(host::BoneLength(ref));
    // Weights are listed beside the deformed points because different weights can give the same
    // points, for example while the deformers stand in their bind poses.
    if (host::TypeOf(ref) == "polymsh") {
      for (const auto& p : host::DeformedPoints(ref))
        values.insert(values.end(), {p.x(), p.y(), p.z()});
      for (const auto& e : host::Envelopes(ref)) {
        for (double w : host::Weights(e)) values.push_back(w);
      }
    }
    // Entries stay in the order of the walk, and ExpectSameState pairs them by index, so a reload
    // that reorders objects fails too.
    out.emplace_back(host::FullName(ref), values);
  }
  return out;
}

// decltype only names the type here; State() is not run. The function returns void because a
// failed ASSERT returns from it. That return leaves only this function: the calling test goes on.
void ExpectSameState(const decltype(State())& a, const decltype(State())& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Both sizes are checked before their elements are indexed, which keeps b[i] and
    // b[i].second[k] in range.
    ASSERT_EQ(a[i].first, b[i].first);
    ASSERT_EQ(a[i].second.size(), b[i].second.size()) << a[i].first;
    for (size_t k = 0; k < a[i].second.size(); ++k) {
      ASSERT_TRUE(SameBits(a[i].second[k], b[i].second[k]))
          << a[i].first << " value " << k << ": " << a[i].second[k] << " vs " << b[i].second[k];
    }
  }
}

class BuiltIn : public ::testing::TestWithParam<std::string> {};

// The document built into the program is loaded first, then its own saved text. The second save
// must equal the first, so saving and loading settle after one round.
TEST_P(BuiltIn, LoadSaveLoadGivesTheSameSceneAndBytes) {
  LoadScene(BuiltInScene(GetParam()), GetParam());
  auto first = State();
  std::string text = Saved();
  LoadScene(ParseJson(text, "saved"), "saved");
  ExpectSameState(first, State());
  EXPECT_EQ(Saved(), text);
  // The streamed file is laid out as its own document is.
  EXPECT_EQ(FormatJson(ParseJson(text, "saved")), text);
}

// The same round trip, but on the scene as the plugin's command leaves it, so the file must also
// hold what that command made.
TEST_P(BuiltIn, SplitSceneReloadsToTheSameSceneAndBytes) {
  LoadScene(BuiltInScene(GetParam()), GetParam());
  {
    // The enclosing braces end the plugin object's life before the scene is read, saved and
    // reloaded.
    host::Plugin plugin(ORVANE_MODULE_PATH);
    ASSERT_TRUE(plugin.Run("Orvane").Succeeded());
  }
  auto split = State();
  std::string text = Saved();
  LoadScene(ParseJson(text, "split"), "split");
  ExpectSameState(split, State());
  EXPECT_EQ(Saved(), text);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BuiltIn, ::testing::ValuesIn(BuiltInSceneNames()),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so "a-b" becomes "a_b". The results must stay
                           // unique: two scenes differing only in '-' against '_' would clash.
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// A small scene with every kind of object, to edit into bad ones.
Json Small() {
  // Other tests and the pointers of kBadCases reach into this document by index: objects 0 to 3
  // are M, R, N and S, and selection item 2 is the one with vertices. Changing the order, or the
  // counts of joints, points or deformers, changes what those cases edit and the numbers in their
  // messages. It gives version 1, dense weight rows and no bind poses.
  return ParseJson(R"({
    "orvaneScene": 1,
    "objects": [
      {"name": "M", "type": "model"},
      {"name": "R", "type": "chain", "parent": "M", "joints": [[0, 0, 0], [1, 0, 0], [2, 0, 0]],
       "bones": [{"name": "B1"}, {"name": "B2"}], "effector": {"name": "E"}},
      {"name": "N", "type": "null", "parent": "M.B1", "local": {"translation": [0.5, 1, 0]}},
      {"name": "S", "type": "mesh", "parent": "M", "points": [[0, 1, 0], [1, 1, 0], [2, 1, 0]],
       "polygons": [[0, 1, 2]],
       "envelope": {"deformers": ["M.B1", "M.B2"], "weights": [[100, 0], [50, 50], [0, 100]]}}
    ],
    "selection": {"filter": "object", "items": [{"name": "M.B1"}, {"name": "M", "branch": true},
                                                 {"name": "M.S", "vertices": [2, 0]}]}
  })",
                   "small");
}

TEST(SceneFile, SmallSceneKeepsNamesParentsSelectionAndWeights) {
  LoadScene(Small(), "small.json");
  XSI::CRef null = host::Find("M.N");
  ASSERT_TRUE(host::Exists(null));
  EXPECT_EQ(host::FullName(host::Parent(null)), "M.B1");
  // N's local translation is also its global one: its parent B1 starts at the first joint, the
  // origin, and points along x to [1, 0, 0], so its pose moves nothing.
  EXPECT_EQ(host::Global(null).translation(), Eigen::Vector3d(0.5, 1, 0));
  std::vector<host::SelectedItem> selected = host::SelectionItems();
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(host::FullName(selected[0].ref), "M.B1");
  EXPECT_TRUE(selected[1].branch);
  std::string text = Saved();
  LoadScene(ParseJson(text, "saved"), "saved");
  EXPECT_EQ(Saved(), text);
  Json saved = ParseJson(text, "saved");
  // The vertices come back as [2, 0], in the order given and not sorted.
  EXPECT_EQ(saved["selection"]["items"][2],
            ParseJson(R"({"name": "M.S", "vertices": [2, 0]})", "x"));
  // Weights are one flat list, point after point with one value per deformer: 3 points by 2
  // deformers make 6 values.
  EXPECT_EQ(host::Weights(host::Envelopes(host::Find("M.S")).front()),
            (std::vector<double>{100, 0, 50, 50, 0, 100}));
}

// A version 1 file of dense rows and a version 2 file of sparse rows of the
// same weights load to the same scene, saved as version 2 in the shorter
// rows.
TEST(SceneFile, DenseRowsOfVersionOneAndSparseRowsReadTheSame) {
  Json dense = Small();
  dense["objects"][3]["envelope"]["weights"] = ParseJson("[[100, 0], [50, 50], [0, 100]]", "x");
  LoadScene(dense, "dense.json");
  auto first = State();
  const std::string saved = Saved();
  // rfind from position 0 can match only at the start, so this checks that the text begins with
  // the version line.
  EXPECT_EQ(saved.rfind("{\n  \"orvaneScene\": 2,\n", 0), 0u);
  Json sparse = Small();
  sparse["orvaneScene"] = 2;
  // Keys are deformer indices and a deformer not listed weighs 0, so {"0": 100} is [100, 0]. The
  // middle row lists "1" before "0" to show that the order of its keys does not matter.
  sparse["objects"][3]["envelope"]["weights"] =
      ParseJson(R"([{"0": 100}, {"1": 50, "0": 50}, {"1": 100}])", "x");
  LoadScene(sparse, "sparse.json");
  ExpectSameState(first, State());
  // The rows written depend on the weights alone, not on the form they were read from.
  EXPECT_EQ(Saved(), saved);
  // Three deformers, one weight each: the sparse row is the shorter.
  Json wide = Small();
  // With two deformers a dense row such as [100, 0] takes 8 characters against 10 for {"0": 100}.
  // The third deformer is what makes a sparse row worth writing.
  wide["objects"][3]["envelope"]["deformers"] = ParseJson(R"(["M.B1", "M.B2", "M"])", "x");
  wide["objects"][3]["envelope"]["weights"] =
      ParseJson("[[100, 0, 0], [50, 50, 0], [0, 0, 100]]", "x");
  LoadScene(wide, "wide.json");
  const Json rows = ParseJson(Saved(), "saved")["objects"][3]["envelope"]["weights"];
  // The choice is made row by row: {"0": 100} is 10 characters against 11 for [100, 0, 0], while
  // [50, 50, 0] is 11 against 18 for its sparse form.
  EXPECT_EQ(rows, ParseJson(R"([{"0": 100}, [50, 50, 0], {"2": 100}])", "x"));
}

// A mesh of float32 points skinned by float32 weights, as a rig file gives
// it: the points and the shares of each point are written in float32's
// short form, and the scene reloads to the same doubles and bytes.
TEST(SceneFile, Float32PointsAndWeightsAreWrittenShortAndReloadBitForBit) {
  Json doc = Small();
  Json& mesh = doc["objects"][3];
  mesh["points"] = Json::array();
  mesh["envelope"]["weights"] = Json::array();
  const float shares[3][2] = {{0.1f, 0.9f}, {0.7f, 0.3f}, {0.35f, 0.65f}};
  for (int p = 0; p < 3; ++p) {
    // The product is taken in float and then widened, so each coordinate is a double that holds an
    // exact float32 value.
    mesh["points"].push_back({static_cast<double>(0.1f * p), static_cast<double>(1.3f), 0.0});
    // Sum and division are done in double, so the weights themselves are in general not float32
    // values. Only the shares they came from are, and the file can be short only by giving those
    // shares, from which loading must compute the very same weights.
    const double total = static_cast<double>(shares[p][0]) + shares[p][1];
    mesh["envelope"]["weights"].push_back(
        {shares[p][0] / total * 100.0, shares[p][1] / total * 100.0});
  }
  LoadScene(doc, "float32.json");
  const auto first = State();
  const std::string saved = Saved();
  const Json savedMesh = ParseJson(saved, "saved")["objects"][3];
  EXPECT_EQ(savedMesh["pointsFloat32"], true);
  // Parsing does not round to float32, so this sees the text as written: 0.1, where the full
  // double would read 0.10000000149011612.
  EXPECT_EQ(savedMesh["points"][1], ParseJson("[0.1, 1.3, 0]", "x"));
  EXPECT_EQ(savedMesh["envelope"]["sharesFloat32"], true);
  EXPECT_EQ(savedMesh["envelope"]["weights"],
            ParseJson("[[0.1, 0.9], [0.7, 0.3], [0.35, 0.65]]", "x"));
  LoadScene(ParseJson(saved, "saved"), "saved.json");
  ExpectSameState(first, State());
  EXPECT_EQ(Saved(), saved);
}

TEST(SceneFile, MutedChainsAndBindPosesSurvive) {
  Json doc = Small();
  LoadScene(doc, "small.json");
  // Bend the chain away from its bind pose and mute its IK, then reload.
  host::SetMuted(host::Find("M.R"), true);
  XSI::CRef b1 = host::Find("M.B1");
  // Multiplying on the right applies the turn in the bone's own frame, so B1 turns about its own
  // start and not about the scene's origin.
  host::PutGlobal(b1, host::Global(b1) * host::MakePose({0, 0, 0}, {0, 0, 40}));
  auto posed = State();
  // Deformer 0 is M.B1, the bone just turned, so its bind pose now differs from its current pose
  // and the file has to give both.
  host::Pose bind = host::BindPose(host::Envelopes(host::Find("M.S")).front(), 0);
  std::string text = Saved();
  EXPECT_NE(text.find("\"bind\""), std::string::npos);
  LoadScene(ParseJson(text, "saved"), "saved");
  ExpectSameState(posed, State());
  // State() holds neither the mute flag nor the bind poses, so both are checked apart. Objects are
  // looked up again by name because the reload replaced the scene.
  EXPECT_TRUE(host::IsMuted(host::Find("M.R")));
  EXPECT_EQ(host::BindPose(host::Envelopes(host::Find("M.S")).front(), 0).matrix(), bind.matrix());
  EXPECT_EQ(Saved(), text);
}

// A mesh moved after it was enveloped deforms from where it was bound; the
// file keeps that pose, so the reloaded mesh deforms the same.
TEST(SceneFile, AMeshMovedAfterEnvelopingKeepsItsBindPose) {
  LoadScene(Small(), "small.json");
  XSI::CRef mesh = host::Find("M.S");
  // Only the mesh moves; its deformers stay where they were. The file therefore needs the mesh's
  // pose at binding as well as its present one.
  host::PutGlobal(mesh, host::MakePose({0.5, -2, 1}, {0, 20, 0}));
  auto moved = State();
  std::string text = Saved();
  EXPECT_NE(text.find("\"meshBind\""), std::string::npos);
  LoadScene(ParseJson(text, "saved"), "saved");
  ExpectSameState(moved, State());
  EXPECT_EQ(Saved(), text);
}

// One edit of Small() and the refusal it must cause. The message is searched for within the whole
// text, so a case may give just the telling part.
struct BadCase {
  const char* what;
  const char* pointer;  // JSON pointer of the value to replace, or to remove when json is empty
  const char* json;
  const char* message;  // the expected message, after "small.json: "
};

// A pointer may name a key that Small() lacks, such as "colour", which is then added. Messages
// count differently: "object 2", "entry 1" and "weight row 1" count from 0, but "Envelope 2" is
// the second envelope.
const BadCase kBadCases[] = {
    {"unknown key", "/objects/0/colour", "1", "object \"M\": unknown key \"colour\" in a model"},
    {"no name", "/objects/2/name", "", "object 2: \"name\" is missing"},
    {"name with a dot", "/objects/2/name", "\"a.b\"", "has a '.'"},
    {"unknown type", "/objects/2/type", "\"camera\"", "object \"N\": unknown type \"camera\""},
    {"parent without model", "/objects/2/parent", "\"B1\"",
     "object \"N\": the parent \"B1\" does not exist (did you mean \"M.B1\"?)"},
    {"parents loop", "/objects/0/parent", "\"M.N\"", "the parents loop"},
    {"duplicate name", "/objects/2/name", "\"B2\"", "the name \"M.B2\" is used twice"},
    {"bones do not fit joints", "/objects/1/joints", "[[0, 0, 0], [1, 0, 0]]",
     "object \"R\": 2 joints make 1 bones, but \"bones\" lists 2"},
    {"joint not a point", "/objects/1/joints/1", "[1, 0]",
     "\"joints\" entry 1 must be an array of three numbers"},
    {"zero length", "/objects/1/bones/0/length", "0", "bone \"B1\": zero-length bone"},
    {"some lengths", "/objects/1/bones/0/length", "1",
     "give a \"length\" for every bone or for none"},
    {"point not a point", "/objects/3/points/1", "[1, 0]",
     "object \"S\": \"points\" entry 1 must be an array of three numbers, not [1,0]"},
    {"polygon too short", "/objects/3/polygons/0", "[0, 1]",
     "polygon 0 must be an array of at least three point indices"},
    {"polygon index", "/objects/3/polygons/0/1", "7",
     "polygon 0 point index is 7, but there are only 3"},
    {"singular pose", "/objects/2/local", "{\"scale\": [1, 0, 1]}", "\"local\" is not invertible"},
    {"global and local", "/objects/2/global", "{}",
     "give either \"global\" or \"local\", not both"},
    {"deformer twice", "/objects/3/envelope/deformers/1", "\"M.B1\"",
     "the deformer \"M.B1\" is listed twice"},
    {"weight not a number", "/objects/3/envelope/weights/0/1", "\"x\"",
     "weight row 0 must be a number"},
    {"weight row too long", "/objects/3/envelope/weights/2", "[0, 50, 50]",
     "weight row 2 must have 2 values, one per deformer"},
    {"sparse row past the deformers", "/objects/3/envelope/weights/1", "{\"2\": 100}",
     "Envelope of object \"S\": weight row 1 lists \"2\", which is no deformer index (0 to 1)"},
    {"a negative share", "/objects/3/envelope",
     R"({"deformers": ["M.B1", "M.B2"], "sharesFloat32": true, "weights": [[1, 0], [-0.5, 1], [0, 1]]})",
     "Envelope of object \"S\": weight row 1 gives a negative share"},
    {"shares that sum to 0", "/objects/3/envelope",
     R"({"deformers": ["M.B1", "M.B2"], "sharesFloat32": true, "weights": [[1, 0], [0, 0], [0, 1]]})",
     "Envelope of object \"S\": weight row 1: its shares sum to 0"},
    {"shares flag not a flag", "/objects/3/envelope/sharesFloat32", "1",
     "\"sharesFloat32\" must be true or false"},
    {"bind poses do not fit", "/objects/3/envelope/bind", "[]",
     "\"bind\" must have one pose per deformer"},
    {"effector outside its chain", "/objects/1/effector/parent", "\"M\"",
     "effector \"E\": its parent \"M\" must be the root or a bone of its own chain"},
    {"unknown filter", "/selection/filter", "\"Edge\"", "selection: unknown filter \"Edge\""},
    {"vertex out of range", "/selection/items/2/vertices/0", "3",
     "a vertex index is 3, but there are only 3"},
    {"vertices of no mesh", "/selection/items/0/vertices", "[0]", "\"M.B1\" is no mesh"},
    {"wrong version", "/orvaneScene", "3",
     "\"orvaneScene\" must be a format version from 1 to 2, not 3"},
    {"version before the first", "/orvaneScene", "0",
     "\"orvaneScene\" must be a format version from 1 to 2, not 0"},
    // A mesh gives its envelopes one way.
    {"envelope and envelopes", "/objects/3/envelopes", "[]",
     "object \"S\": give either \"envelope\" or \"envelopes\", not both"},
    {"envelopes not a list", "/objects/3",
     R"({"name": "S", "type": "mesh", "parent": "M", "points": [[0, 1, 0]], "envelopes": {}})",
     "object \"S\": \"envelopes\" must be an array"},
    {"second envelope's weights", "/objects/3",
     R"({"name": "S", "type": "mesh", "parent": "M", "points": [[0, 1, 0], [1, 1, 0]],
         "envelopes": [{"deformers": ["M.B1"], "weights": [[100], [100]]},
                       {"deformers": ["M.B2"], "weights": [[100]]}]})",
     "Envelope 2 of object \"S\": \"weights\" has 1 rows, but the mesh has 2 points"},
};

// value with the keys of every object in reverse order: a mesh's polygons
// before its points, an envelope's weights before its deformers.
Json Reversed(const Json& value) {
  // Arrays keep their order, since indices refer to their places and messages quote them; only the
  // objects inside are reversed.
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& v : value) out.push_back(Reversed(v));
    return out;
  }
  if (!value.is_object()) return value;
  Json out = Json::object();
  // This has an effect only because Json keeps keys in the order they were added. With sorted keys
  // the result would equal the input and the second pass of the refusal test would prove nothing
  // new.
  for (auto it = value.rbegin(); it != value.rend(); ++it) {
    out[it.key()] = Reversed(it.value());
  }
  return out;
}

// Each case holds one fault, so it is found and named the same whatever the
// order of the keys.
TEST(SceneFile, BadDocumentsAreRefusedNamingWhatIsWrong) {
  for (const BadCase& c : kBadCases) {
    Json doc = Small();
    Json::json_pointer at(c.pointer);
    if (std::strlen(c.json) == 0) {
      // Removal goes through the parent, by the pointer's last part as a key, so it suits members
      // of objects such as "/objects/2/name".
      doc.at(at.parent_pointer()).erase(at.back());
    } else {
      doc[at] = ParseJson(c.json, "case");
    }
    for (const Json& ordered : {doc, Reversed(doc)}) {
      try {
        LoadScene(ordered, "small.json");
        // ADD_FAILURE records the failure and goes on, so one document wrongly accepted does not
        // hide the cases after it. An exception other than InputError is not caught here and fails
        // the test.
        ADD_FAILURE() << c.what << ": loaded";
      } catch (const InputError& e) {
        std::string message = e.what();
        EXPECT_EQ(message.rfind("small.json", 0), 0u) << c.what << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      }
    }
  }
}

TEST(SceneFile, SavedJointsMustMatchSavedPoses) {
  LoadScene(Small(), "small.json");
  // The edit is made to a saved document because that one gives poses as well as joints. Moving
  // joint 2 of R from x = 2 to 2.5 leaves the poses as they were, so the two disagree and the file
  // must be refused.
  Json saved = SaveScene();
  saved["objects"][1]["joints"][2][0] = 2.5;
  try {
    LoadScene(saved, "edited.json");
    FAIL() << "loaded";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("object \"R\": joint 2 does not match the saved poses"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace orvane::runner
