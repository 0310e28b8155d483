// The JSON report of `orvane split`: its fields are exactly those that
// docs/report-format.md documents, with the documented types, and its
// values say what the printed report says.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"

namespace orvane::runner {
namespace {

using nlohmann::json;

const std::string kScenes = ORVANE_RUNNER_TEST_DATA "/scenes/";
const std::string kWork = ORVANE_TOOLS_TEST_WORK "/";

// A file of the work folder of this test alone (CTest runs tests at once).
std::string WorkFile(const std::string& name) {
  return kWork + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

// Runs `orvane split` in this process on a test scene and reads its JSON
// report back.
json RunReport(const std::string& scene, SplitOptions options = {}) {
  options.scene = kScenes + scene;
  if (options.module.empty()) options.module = ORVANE_MODULE_PATH;
  options.reportJson = WorkFile("report-" + scene);
  std::ostringstream out, err;
  const int code = RunSplit(options, out, err);
  EXPECT_EQ(err.str(), "");
  json report = json::parse(ReadTextFile(options.reportJson));
  EXPECT_EQ(report.at("exitCode"), code) << out.str();
  return report;
}

// The documented fields: path -> type, from the table of the format's page.
std::map<std::string, std::string> DocumentedFields() {
  std::map<std::string, std::string> fields;
  std::istringstream doc(ReadTextFile(ORVANE_REPORT_FORMAT_DOC));
  // Rows "| `path` | type | meaning |".
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t pathEnd = line.find("` | ", 3);
    if (pathEnd == std::string::npos) continue;
    const size_t typeEnd = line.find(" |", pathEnd + 4);
    if (typeEnd == std::string::npos) continue;
    fields[line.substr(3, pathEnd - 3)] = line.substr(pathEnd + 4, typeEnd - pathEnd - 4);
  }
  return fields;
}

bool HasType(const json& value, const std::string& documented) {
  std::istringstream words(documented);
  for (std::string word; words >> word;) {
    if (word == "or") continue;
    if ((word == "integer" && value.is_number_integer()) ||
        (word == "number" && value.is_number()) || (word == "string" && value.is_string()) ||
        (word == "boolean" && value.is_boolean()) || (word == "array" && value.is_array()) ||
        (word == "object" && value.is_object()) || (word == "null" && value.is_null())) {
      return true;
    }
  }
  return false;
}

// Checks every value of doc against the documented fields and records the
// paths seen. An array's entries that are objects are documented by their
// members only.
void CheckFields(const json& value, const std::string& path,
                 const std::map<std::string, std::string>& documented,
                 std::set<std::string>& seen) {
  const bool objectEntry =
      path.size() > 2 && path.substr(path.size() - 2) == "[]" && value.is_object();
  if (!path.empty() && !objectEntry) {
    auto it = documented.find(path);
    if (it == documented.end()) {
      ADD_FAILURE() << "undocumented field " << path;
      return;
    }
    EXPECT_TRUE(HasType(value, it->second))
        << path << " is " << value.type_name() << ", documented as " << it->second;
    seen.insert(path);
  }
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      CheckFields(member, path.empty() ? key : path + "." + key, documented, seen);
    }
  } else if (value.is_array()) {
    for (const json& entry : value) CheckFields(entry, path + "[]", documented, seen);
  }
}

TEST(ReportJson, FieldsAreTheDocumentedOnesWithTheirTypes) {
  const std::map<std::string, std::string> documented = DocumentedFields();
  ASSERT_FALSE(documented.empty());
  std::set<std::string> seen;
  // Between them these runs fill every field: notes, a posed rig, a failed
  // run kept with its output, weights off, meshes bound twice, a bone turned
  // after the split, a mesh of two envelopes, a clip.
  SplitOptions keep;
  keep.out = WorkFile("kept.json");
  keep.keep = true;
  SplitOptions turn;
  turn.module = ORVANE_TURN_MODULE_PATH;
  for (const auto& [scene, options] :
       std::vector<std::pair<std::string, SplitOptions>>{{"effector-under-root.json", {}},
                                                         {"posed-rig.json", {}},
                                                         {"moved-mesh.json", keep},
                                                         {"weights-fraction.json", {}},
                                                         {"bound-twice.json", {}},
                                                         {"effector-under-bone.json", turn},
                                                         {"two-envelopes.json", {}},
                                                         {"animated-arm.json", {}}}) {
    SCOPED_TRACE(scene);
    CheckFields(RunReport(scene, options), "", documented, seen);
  }
  for (const auto& [path, type] : documented) {
    EXPECT_TRUE(seen.count(path)) << "documented field " << path << " never written";
  }
}

TEST(ReportJson, AnEffectorReparentingIsANoteThatStrictFails) {
  json report = RunReport("effector-under-root.json");
  EXPECT_EQ(report["splits"], 1);
  EXPECT_EQ(report["items"][0]["outcome"], "split (chain R into R and root1)");
  EXPECT_EQ(report["fails"].size(), 0u);
  ASSERT_EQ(report["notes"].size(), 1u);
  EXPECT_EQ(report["exitCode"], 0);
  const json& mesh = report["meshes"][0];
  EXPECT_EQ(mesh["posed"]["movingPoints"], 4);
  ASSERT_EQ(mesh["posedDeformers"].size(), 1u);
  EXPECT_EQ(mesh["posedDeformers"][0]["name"], "E");
  EXPECT_EQ(mesh["posedDeformers"][0]["cause"], "E now hangs under B3, before under R");
  EXPECT_EQ(mesh["posedDeformers"][0]["designed"], true);
  EXPECT_EQ(mesh["rest"]["largestMove"], 0.0);

  SplitOptions strict;
  strict.strict = true;
  json strictReport = RunReport("effector-under-root.json", strict);
  EXPECT_EQ(strictReport["strict"], true);
  EXPECT_EQ(strictReport["exitCode"], 1);
  EXPECT_EQ(strictReport["notes"], report["notes"]);
  EXPECT_EQ(strictReport["fails"],
            json::array({"--strict: 1 NOTE of the command's designed effector re-parenting"}));
}

TEST(ReportJson, ABoneTurnedAfterTheSplitIsNamedAtRestAndInThePose) {
  SplitOptions turn;
  turn.module = ORVANE_TURN_MODULE_PATH;
  json report = RunReport("effector-under-bone.json", turn);
  EXPECT_EQ(report["exitCode"], 1);
  EXPECT_EQ(report["notes"].size(), 0u);
  EXPECT_EQ(report["fails"].size(), 2u);
  for (const char* key : {"restDeformers", "posedDeformers"}) {
    SCOPED_TRACE(key);
    const json& deformers = report["meshes"][0][key];
    ASSERT_EQ(deformers.size(), 3u);
    EXPECT_EQ(deformers[0]["cause"],
              "B2 (0 away, turned 0.5 degrees) stands elsewhere at rest than before the split");
    EXPECT_EQ(deformers[1]["cause"], "B3 follows B2");
    EXPECT_EQ(deformers[2]["cause"], "E follows B2");
    for (const json& d : deformers) EXPECT_EQ(d["designed"], false);
  }
}

TEST(ReportJson, AKeptFailureNamesItsOutputAndItsCause) {
  SplitOptions keep;
  keep.out = WorkFile("kept.json");
  keep.keep = true;
  json report = RunReport("moved-mesh.json", keep);
  EXPECT_EQ(report["exitCode"], 1);
  EXPECT_EQ(report["kept"], true);
  EXPECT_EQ(report["output"], keep.out);
  ASSERT_EQ(report["bindPose"]["movedMeshes"].size(), 1u);
  EXPECT_EQ(report["bindPose"]["movedMeshes"][0]["distance"], 2.0);
  ASSERT_GE(report["fails"].size(), 1u);
  EXPECT_NE(report["fails"][0].get<std::string>().find("stands away from where its envelope"),
            std::string::npos);
  // The kept scene is the split one.
  EXPECT_NE(ReadTextFile(keep.out).find("root1"), std::string::npos);
}

}  // namespace
}  // namespace orvane::runner
