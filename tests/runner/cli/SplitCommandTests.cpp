// Hostile input: files built to crash, hang or slip wrong data past the
// runner, bad output paths, and figures that overflow. Each case runs the
// runner's `split` on a file the test writes and checks the exit code, the
// one-line message (file and object named), and that nothing was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "control/Host.h"
#include "runner/cli/BuiltInScenes.h"
#include "runner/cli/SplitCommand.h"
#include "runner/formats/json/JsonSceneDoor.h"
#include "runner/formats/json/JsonText.h"
#include "runner/report/Tree.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// True when text is one line (ending in a newline) that starts with
// pattern, where each % of pattern stands for any text.
bool Matches(const std::string& text, const std::string& pattern) {
  if (text.empty() || text.find('\n') != text.size() - 1) return false;
  size_t at = 0, from = 0;
  bool first = true;
  while (true) {
    const size_t wildcard = pattern.find('%', from);
    const std::string piece = pattern.substr(from, wildcard - from);
    const size_t found = first ? (text.compare(0, piece.size(), piece) == 0 ? 0 : std::string::npos)
                               : text.find(piece, at);
    if (found == std::string::npos) return false;
    at = found + piece.size();
    if (wildcard == std::string::npos) return true;
    from = wildcard + 1;
    first = false;
  }
}

// A folder of its own for each test, removed afterwards.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTestFolder("orvane-hostile"); }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  struct Run {
    int code;
    std::string out, err;
  };
  static Run Split(SplitOptions options) {
    options.module = ORVANE_MODULE_PATH;
    std::ostringstream out, err;
    int code = RunSplit(options, out, err);
    return {code, out.str(), err.str()};
  }

  fs::path folder_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo arm (chain R: B1, B2, B3, effector E; Marker under B2; Sleeve
// skinned to the bones), changed by edit.
std::string Arm(const std::function<void(Json&)>& edit) {
  Json doc = BuiltInScene("arm");
  edit(doc);
  return FormatJson(doc);
}

Json& Object(Json& doc, const std::string& name) {
  for (Json& o : doc["objects"]) {
    if (o["name"] == name) return o;
  }
  throw std::logic_error("no object " + name);
}

// Nulls N0 to N(levels - 1), each under the one before and scaled by 1e12.
std::string Scaled(int levels) {
  Json objects = Json::array();
  for (int i = 0; i < levels; ++i) {
    objects.push_back({{"name", "N" + std::to_string(i)},
                       {"type", "null"},
                       {"parent", i ? "N" + std::to_string(i - 1) : "Scene_Root"},
                       {"local", {{"scale", {1e12, 1e12, 1e12}}}}});
  }
  return FormatJson(Json{{"orvaneScene", 1}, {"objects", objects}});
}

TEST_F(HostileInput, BadFilesAreRefusedWithOneLineNamingFileAndObject) {
  const std::string deep(100000, '[');
  const std::string shut(100000, ']');
  struct Case {
    const char* rule;
    std::string text;
    const char* message;  // after "orvane: FILE"; each % stands for any text
  };
  const std::vector<Case> cases = {
      // Deep nesting in a value followed by another key, once crashed the copy.
      {"deep value before a key",
       R"({"orvaneScene": 1, "objects": [{"name": "A", "type": "null", "global": )" + deep + shut +
           R"(, "zz": 1}]})",
       ":1:133: values nested deeper than 64 levels"},
      // The same depth where a message would print the value.
      {"deep value in a message", R"({"orvaneScene": )" + deep + shut + "}",
       ":1:80: values nested deeper than 64 levels"},
      // A NUL byte would end the text early for the parser.
      {"NUL byte", std::string("{\"orvaneScene\": 1}\0{\"objects\": 7}", 33),
       ":1:19: a NUL byte, which a scene file never holds"},
      // Bytes after the document.
      {"trailing bytes", R"({"orvaneScene": 1, "objects": []} [])",
       ":1:35: JSON syntax error: %expected end of input"},
      // A number no double holds gets its place, not an exception's name.
      {"number beyond a double",
       R"({"orvaneScene": 1, "objects": [{"name": "A", "type": "null",
           "global": {"translation": [1e400, 0, 0]}}]})",
       ":2:39: the number 1e400 is beyond the range of a double"},
      // A normal whose norm overflows.
      {"huge normal", Arm([](Json& d) {
         Object(d, "R")["normal"] = {1e308, 1e308, 1e308};
       }),
       ": object \"R\": \"normal\" is 1e+308, beyond the range of scene values"},
      // A scale whose determinant is finite but whose inverse is not.
      {"nearly singular scale", Arm([](Json& d) {
         d["objects"].insert(
             d["objects"].begin(),
             Json{{"name", "Rig"}, {"type", "model"}, {"global", {{"scale", {1, 1, 1e-300}}}}});
         Object(d, "R")["parent"] = "Rig";
         Object(d, "Sleeve")["parent"] = "Rig";
         d["selection"]["items"][0]["name"] = "Rig.B2";
       }),
       ": object \"Rig\": \"global\" is nearly singular"},
      // Weights whose size would make the move tolerance infinite.
      {"huge weights", Arm([](Json& d) {
         for (Json& row : Object(d, "Sleeve")["envelope"]["weights"])
           for (Json& w : row) w = 1e308;
       }),
       ": Envelope of object \"Sleeve\": weight row 0 is 1e+308, beyond the range"},
      // A bone length that overflows is a range error, not a naming clash.
      {"huge bone length", Arm([](Json& d) { Object(d, "R")["bones"][0]["length"] = 1e300; }),
       ": object \"R\", bone \"B1\": \"length\" is 1e+300, beyond the range"},
      // Scales in range whose product down 30 levels is not.
      {"overflowing product", Scaled(30),
       ": object \"N2%\": its pose, as made from the poses above it, is not finite"},
      // A missing grandparent is missing, not a loop.
      {"missing grandparent", R"({"orvaneScene": 1, "objects": [
           {"name": "C", "type": "null", "parent": "B"},
           {"name": "B", "type": "null", "parent": "A"}]})",
       ": object \"B\": the parent \"A\" does not exist"},
      // A chain under its own bone is a loop, not a missing parent.
      {"chain under its own bone", Arm([](Json& d) { Object(d, "R")["parent"] = "B1"; }),
       ": object \"R\": its parent \"B1\" is among its own descendants"},
      // Control characters in a name are shown escaped, on one line.
      {"control characters", Arm([](Json& d) { Object(d, "Marker")["name"] = "M\x1b[2J\nx"; }),
       ": object \"M\\u001B[2J\\nx\": the name % has a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string scene = Write("scene.json", c.text);
    fs::remove(Path("out.json"));
    fs::remove(Path("out.svg"));
    SplitOptions options;
    options.scene = scene;
    options.out = Path("out.json");
    options.svg = Path("out.svg");
    Run run = Split(options);
    EXPECT_EQ(run.code, kExitInput);
    EXPECT_TRUE(Matches(run.err, "orvane: " + scene + c.message)) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("out.json")));
    EXPECT_FALSE(fs::exists(Path("out.svg")));
    EXPECT_EQ(Read(scene), c.text);
  }
}

// Scene_Root
//   N0
//     N1
//       ... 20000 levels
TEST_F(HostileInput, DeepHierarchiesLoadPrintAndSave) {
  const size_t depth = 20000;
  Json objects = Json::array();
  // Listed children first, the order that once took a pass per object.
  for (size_t i = depth; i-- > 0;) {
    objects.push_back({{"name", "N" + std::to_string(i)},
                       {"type", "null"},
                       {"parent", i ? "N" + std::to_string(i - 1) : "Scene_Root"}});
  }
  LoadScene(Json{{"orvaneScene", 1}, {"objects", objects}}, "deep.json");
  EXPECT_EQ(host::FullName(host::Parent(host::Find("N19999"))), "N19998");
  const std::string tree = RenderTree(true);
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), static_cast<long>(depth + 1));
  EXPECT_NE(tree.find("\n" + std::string(2 * kMaxIndentLevel, ' ') + "[level 20000] N19999  null"),
            std::string::npos);
  // Linear in the objects: no line is indented more than the deepest level.
  EXPECT_LT(tree.size(), depth * (2 * kMaxIndentLevel + 40));
  const std::string saved = FormatJson(SaveScene());
  LoadScene(ParseJson(saved, "saved.json"), "saved.json");
  EXPECT_EQ(FormatJson(SaveScene()), saved);
}

// Scales in range under each other make globals past the range of scene
// values: the scene is saved so that it loads again, to the same bytes.
TEST_F(HostileInput, AScaleUnderAScaleSavesWhatItsLoaderTakesBack) {
  for (int levels : {2, 5, 25}) {
    SCOPED_TRACE(levels);
    LoadScene(ParseJson(Scaled(levels), "scaled.json"), "scaled.json");
    const std::string saved = FormatJson(SaveScene());
    LoadScene(ParseJson(saved, "saved.json"), "saved.json");
    EXPECT_EQ(FormatJson(SaveScene()), saved);
  }
}

TEST_F(HostileInput, OutputsAreNewPathsOrRegularFilesAndNeverTheSame) {
  const std::string arm = Write("arm.json", FormatJson(BuiltInScene("arm")));
  SplitOptions options;
  options.scene = arm;

  // Through a symbolic link: its target gets the scene, the link stays.
  Write("target.json", "old");
  fs::create_symlink("target.json", Path("link.json"));
  options.out = Path("link.json");
  Run run = Split(options);
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_TRUE(fs::is_symlink(Path("link.json")));
  EXPECT_EQ(Read(Path("target.json")).rfind("{\n  \"orvaneScene\": 2", 0), 0u);

  struct Case {
    const char* rule;
    std::string out, svg;
    const char* message;
  };
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  fs::create_symlink("nowhere.json", Path("dangling.json"));
  Write("locked.json", "old");
  fs::permissions(Path("locked.json"), fs::perms::owner_read);
  const std::vector<Case> cases = {
      // A FIFO is not replaced by a regular file.
      {"FIFO", Path("fifo"), "", "fifo: cannot write: it is not a regular file"},
      {"folder", Path("folder"), "", "folder: cannot write: it is a directory"},
      {"link to nothing", Path("dangling.json"), "",
       "dangling.json: cannot write: a symbolic link to nothing"},
      // The picture would overwrite the scene.
      {"same output twice", Path("both"), Path("both"),
       "both: the picture and the scene would go to one file"},
      {"same output through a link", Path("target.json"), Path("link.json"),
       "link.json: the picture and the scene would go to one file"},
      // Every output is checked before the run, not when it is written.
      {"scene in a missing folder", Path("missing/out.json"), Path("fine.svg"),
       "out.json: cannot write: the folder %missing does not exist"},
      {"picture in a missing folder", Path("fine.json"), Path("missing/out.svg"),
       "out.svg: cannot write: the folder %missing does not exist"},
      {"read-only scene", Path("locked.json"), "",
       "locked.json: cannot write: it is read-only (give --force to replace it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    options.out = c.out;
    options.svg = c.svg;
    const std::string before = Read(Path("target.json"));
    run = Split(options);
    EXPECT_EQ(run.code, kExitInput);
    EXPECT_TRUE(Matches(run.err, "orvane: %" + std::string(c.message))) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("fine.json")));
    EXPECT_FALSE(fs::exists(Path("fine.svg")));
    EXPECT_EQ(Read(Path("locked.json")), "old");
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.json")));
    EXPECT_FALSE(fs::exists(Path("both")));
    EXPECT_FALSE(fs::exists(Path("nowhere.json")));
    EXPECT_EQ(Read(Path("target.json")), before);
  }
  // Nothing but the files made here is left in the folder: no temporary.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 7u);
}

// Names in every line of the report, in the tree and in the picture are
// shown escaped: no C1 control or direction override reaches a terminal.
TEST_F(HostileInput, NamesAreShownEscapedInTheReportAndThePicture) {
  const std::string bidi =
      "B\xe2\x80\xae"
      "2\xc2\x9b"
      "31m";
  const std::string marker = "M\xc2\x85\xe2\x81\xa6x";
  const std::string scene = Write("names.json", Arm([&](Json& d) {
                                    Object(d, "R")["bones"][1]["name"] = bidi;
                                    Object(d, "Marker")["parent"] = bidi;
                                    Object(d, "Marker")["name"] = marker;
                                    d["selection"]["items"][0]["name"] = bidi;
                                    for (Json& name : Object(d, "Sleeve")["envelope"]["deformers"])
                                      if (name == "B2") name = bidi;
                                  }));
  SplitOptions options;
  options.scene = scene;
  options.svg = Path("names.svg");
  options.out = Path("names-split.json");
  Run run = Split(options);
  ASSERT_EQ(run.code, kExitOk) << run.out << run.err;
  const std::string svg = Read(Path("names.svg"));
  for (const std::string* text : {static_cast<const std::string*>(&run.out), &svg}) {
    for (const char* raw : {"\xe2\x80\xae", "\xc2\x9b", "\xc2\x85", "\xe2\x81\xa6"}) {
      EXPECT_EQ(text->find(raw), std::string::npos) << *text;
    }
  }
  EXPECT_NE(run.out.find("B\\u202E2\\u009B31m: split"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("M\\u0085\\u2066x  null"), std::string::npos) << run.out;
  EXPECT_NE(svg.find("B\\u202E2\\u009B31m"), std::string::npos);
  // The saved scene keeps the names as they are.
  EXPECT_NE(Read(Path("names-split.json")).find(bidi), std::string::npos);
}

// A mesh whose points nearly coincide is judged at a fraction of its
// skeleton's size: its move limit no longer vanishes below rounding.
TEST_F(HostileInput, NearlyCoincidentPointsAreJudgedAtAFractionOfTheSkeletonsSize) {
  const std::string scene = Write("tiny.json", Arm([](Json& d) {
                                    Json& points = Object(d, "Sleeve")["points"];
                                    for (size_t i = 0; i < points.size(); ++i) {
                                      points[i] = {5.0 + 1e-50 * static_cast<double>(i), 12.0, 0.3};
                                    }
                                  }));
  SplitOptions options;
  options.scene = scene;
  Run run = Split(options);
  EXPECT_EQ(run.code, kExitOk) << run.out << run.err;
  // The arm's deformers stand within a box of diagonal 7.86: a limit of
  // 1e-9 of a thousandth of it, where the points' own size gave 5.41e-24.
  EXPECT_NE(run.out.find("deformed points in the test pose: largest move "), std::string::npos);
  EXPECT_NE(run.out.find("(limit 7.86e-12)"), std::string::npos) << run.out;
}

TEST_F(HostileInput, AFifoIsNotReadAsAScene) {
  ASSERT_EQ(mkfifo(Path("scene.json").c_str(), 0600), 0);
  SplitOptions options;
  options.scene = Path("scene.json");
  options.out = Path("out.json");
  Run run = Split(options);
  EXPECT_EQ(run.code, kExitInput);
  EXPECT_NE(run.err.find("scene.json: is not a regular file"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Path("out.json")));
}

}  // namespace
}  // namespace orvane::runner
