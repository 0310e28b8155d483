// The table of formats: the extension picks the row, the dispatch reads and
// writes through it, and the words of messages and help come from it.
#include <gtest/gtest.h>

#include <set>

#include "runner/common/InputError.h"
#include "runner/formats/FileFormats.h"
#include "runner/formats/SceneFiles.h"

namespace orvane::runner {
namespace {

TEST(FileFormats, TheExtensionPicksTheRowWhateverItsCase) {
  struct Case {
    const char* path;
    const char* extension;  // of the row picked
    bool written;
  };
  for (const Case& c :
       {Case{"a/scene.json", ".json", true}, Case{"SCENE.JSON", ".json", true},
        Case{"rig.GLB", ".glb", true}, Case{"rig.gltf", ".gltf", true},
        // every other extension is a rig file that is read, not written
        Case{"rig.fbx", "", false}, Case{"rig", "", false}, Case{"a.json/rig.dae", "", false}}) {
    SCOPED_TRACE(c.path);
    const FileFormat& format = FormatOf(c.path);
    EXPECT_STREQ(format.extension, c.extension);
    EXPECT_NE(format.read, nullptr);
    EXPECT_EQ(format.write != nullptr, c.written);
  }
}

TEST(FileFormats, EveryExtensionHasOneRowAndTheLastRowTakesTheRest) {
  std::set<std::string> extensions;
  const std::vector<FileFormat>& formats = FileFormats();
  ASSERT_FALSE(formats.empty());
  for (size_t i = 0; i + 1 < formats.size(); ++i) {
    EXPECT_TRUE(extensions.insert(formats[i].extension).second) << formats[i].extension;
    EXPECT_EQ(formats[i].extension[0], '.');
    EXPECT_EQ(formats[i].write == nullptr, formats[i].writtenAs == nullptr);
  }
  EXPECT_STREQ(formats.back().extension, "");
}

TEST(FileFormats, MessagesAndHelpNameEveryWrittenExtensionOnce) {
  const std::string written = WrittenFormatsText();
  EXPECT_EQ(written, ".json for the scene format, .glb or .gltf for glTF");
  for (const FileFormat& f : FileFormats()) {
    if (!f.write) continue;
    EXPECT_NE(written.find(f.extension), std::string::npos) << f.extension;
  }
  EXPECT_EQ(ReadFormatsText(), "a scene file (.json) or a rig file (FBX, glTF, Collada, X...)");
  try {
    CheckOutputFormat("out/Rig.OBJ");
    ADD_FAILURE() << "an unwritten format was taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "out/Rig.OBJ: unknown output format \".obj\" (write " + written + ")");
  }
}

}  // namespace
}  // namespace orvane::runner
