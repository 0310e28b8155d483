// What the runner writes reads back: a file pose that the scene format or
// glTF cannot hold is refused before anything is written, naming the object
// and the rule; every other converts, reads back and gives the same scene.
// The scene is judged by glTF's own skinning of the files read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "runner/cli/CatchLadder.h"
#include "runner/cli/ConvertCommand.h"
#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/formats/WrittenReadBack.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/GltfSkinning.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string err;
};

Outcome Convert(const fs::path& in, const fs::path& out) {
  ConvertOptions options;
  options.in = in.string();
  options.out = out.string();
  std::ostringstream report, errors;
  const int code = RunConvert(options, report, errors);
  return {code, errors.str()};
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The largest distance between the skinned points of two glTF files, mesh
// by mesh (each file's points as glTF skins them in its own file pose), in
// the first file's size (at least 1): float32 numbers give about 1e-7.
double LargestMove(const fs::path& a, const fs::path& b) {
  const GltfSkinnedFile first = SkinGltfFile(a.string()), second = SkinGltfFile(b.string());
  EXPECT_EQ(first.points.size(), second.points.size());
  double largest = 0.0, size = 1.0;
  for (const auto& [mesh, points] : first.points) size = std::max(size, SizeOf(points));
  for (const auto& [mesh, points] : first.points) {
    const auto other = second.points.find(mesh);
    if (other == second.points.end() || other->second.size() != points.size()) {
      ADD_FAILURE() << "mesh " << mesh << " differs";
      continue;
    }
    for (size_t p = 0; p < points.size(); ++p) {
      largest = std::max(largest, (points[p] - other->second[p]).norm());
    }
  }
  return largest / size;
}

//   A ── B ── C, bound where the nodes stand; the file pose then changes B
//   or C. refused: the scene format's rule that the pose breaks, or "" when
//   it holds it.
TEST(WrittenReadBack, AFilePoseConvertsAndReadsBackTheSameOrIsRefusedBeforeWriting) {
  struct Case {
    const char* name;
    std::function<void(GltfRig&)> pose;
    const char* refused;
  };
  const std::vector<Case> cases = {
      {"non-uniform scale",
       [](GltfRig& r) {
         r.nodes[1].scale = {1, 2, 3};
       },
       ""},
      {"joints on one place",
       [](GltfRig& r) {
         r.nodes[2].translation = {0, 0, 0};
       },
       ""},
      {"scale of 1e20",
       [](GltfRig& r) {
         r.nodes[1].scale = {1e20, 1e20, 1e20};
       },
       "beyond the range of scene values (at most 1e12 either way)"},
      {"scale under a scale",
       [](GltfRig& r) {
         r.nodes[1].scale = {1e7, 1e7, 1e7};
         r.nodes[2].scale = {1e7, 1e7, 1e7};
       },
       "effector \"C\": \"global\" matrix is"},
  };
  const fs::path folder = fs::path(ORVANE_RIG_WORK) / "read-back";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = folder / c.name;
    fs::remove_all(work);
    fs::create_directories(work);
    GltfRig rig = GltfRig::Line();
    for (int joint : rig.joints) rig.bindOverride.push_back({joint, rig.Global(joint)});
    c.pose(rig);
    WriteFileAtomically((work / "posed.glb").string(), rig.Glb());

    // glTF holds every such pose: it reads back through the rig import,
    // skinned as the file was.
    Outcome run = Convert(work / "posed.glb", work / "out.glb");
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_LE(LargestMove(work / "posed.glb", work / "out.glb"), 1e-5);
    run = Convert(work / "out.glb", work / "again.glb");
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_LE(LargestMove(work / "posed.glb", work / "again.glb"), 1e-5);

    // The scene format holds it, or refuses it with nothing written.
    for (const fs::path& in : {work / "posed.glb", work / "out.glb"}) {
      const fs::path json = work / (in.stem().string() + ".json");
      run = Convert(in, json);
      if (*c.refused) {
        EXPECT_EQ(run.code, kExitInput);
        EXPECT_NE(run.err.find(json.string() + ": not written: the file would not read back: "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.refused), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(json));
        continue;
      }
      ASSERT_EQ(run.code, kExitOk) << run.err;
      // Read back, it saves to the same bytes, and as glTF skins the same.
      run = Convert(json, work / "json-again.json");
      ASSERT_EQ(run.code, kExitOk) << run.err;
      EXPECT_EQ(Bytes(json), Bytes(work / "json-again.json"));
      run = Convert(json, work / "from-json.glb");
      ASSERT_EQ(run.code, kExitOk) << run.err;
      EXPECT_LE(LargestMove(work / "posed.glb", work / "from-json.glb"), 1e-5);
    }
  }
}

// A -- B -- C whose file pose flattens A or B (a scale of 0 along every
// axis or one): refused when read, naming the joint, and nothing written.
TEST(WrittenReadBack, AJointTheFilePoseFlattensIsRefusedOnReading) {
  const fs::path work = fs::path(ORVANE_RIG_WORK) / "read-back" / "flattened";
  fs::remove_all(work);
  fs::create_directories(work);
  for (const Eigen::Vector3d& scale : {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(1, 0, 1)}) {
    for (int joint : {0, 1}) {
      GltfRig rig = GltfRig::Line();
      for (int j : rig.joints) rig.bindOverride.push_back({j, rig.Global(j)});
      rig.nodes[joint].scale = scale;
      WriteFileAtomically((work / "posed.glb").string(), rig.Glb());
      for (const char* out : {"out.glb", "out.json"}) {
        const Outcome run = Convert(work / "posed.glb", work / out);
        EXPECT_EQ(run.code, kExitInput) << out;
        EXPECT_NE(
            run.err.find("joint \"" + rig.nodes[joint].name + "\": the file pose flattens it"),
            std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(work / out));
      }
    }
  }
}

TEST(WrittenReadBack, ContentItsReaderRefusesIsNamedWithThePathAndTheReadersCause) {
  try {
    CheckWrittenReadsBack("out.glb", "glTF not really");
    ADD_FAILURE() << "not refused";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "out.glb: not written: the file would not read back: cannot read the file", 0),
              0u)
        << e.what();
  }
  try {
    CheckWrittenReadsBack("out.json", "{");
    ADD_FAILURE() << "not refused";
  } catch (const InputError& e) {
    EXPECT_EQ(
        std::string(e.what()).rfind("out.json: not written: the file would not read back: ", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace orvane::runner
