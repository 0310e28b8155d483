// Reading a scene file as it streams by: faults are reported in the order
// a whole document is checked in, whatever the order of the text, and the
// keys of an entry may come in any order.
#include <gtest/gtest.h>

#include "runner/common/InputError.h"
#include "runner/common/Limits.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/formats/json/SceneJsonWrite.h"

namespace orvane::runner {
namespace {

// Gives the fault message as a plain string, so a test can compare it like any other value. Only
// InputError is caught: an exception of another type leaves the function and fails the test that
// called it.
std::string Refusal(const std::string& text) {
  try {
    ReadSceneText(text, "f.json");
  } catch (const InputError& e) {
    return e.what();
  }
  // Reached only when the text was accepted. No expected message starts with "read", so a bad
  // scene that gets through fails its comparison and shows this word.
  return "read";
}

TEST(SceneStream, FaultsComeInTheOrderOfTheWholeDocument) {
  struct Case {
    // Printed only when a case fails, to tell which one; the check itself does not use it.
    const char* rule;
    const char* text;
    // The start of the expected message, not always the whole of it.
    const char* message;
  };
  const Case cases[] = {
      // A syntax error anywhere, before a bad entry ahead of it.
      {"syntax after a bad entry",
       R"({"orvaneScene": 2, "objects": [{"name": "A", "type": "camera"}, {"name": "B",,}]})",
       "f.json:1:78: JSON syntax error: "},
      // The document's own keys, before a bad entry ahead of them.
      {"an unknown key after a bad entry",
       R"({"objects": [{"name": "A", "type": "camera"}], "orvaneScene": 2, "extra": 1})",
       "f.json: unknown key \"extra\" in the scene file"},
      {"the version after a bad entry",
       R"({"objects": [{"name": "A", "type": "camera"}], "orvaneScene": 7})",
       "f.json: \"orvaneScene\" must be a format version from 1 to 2, not 7"},
      {"no version", R"({"objects": [{"name": "A", "type": "camera"}]})",
       "f.json: \"orvaneScene\" is missing"},
      // Every object before an envelope.
      {"a bad entry after a bad envelope",
       R"({"orvaneScene": 2, "objects": [
           {"name": "S", "type": "mesh", "points": [[0, 0, 0]],
            "envelope": {"deformers": ["S"], "weights": []}},
           {"name": "A", "type": "camera"}]})",
       "f.json: object \"A\": unknown type \"camera\""},
      {"the first bad envelope",
       R"({"orvaneScene": 2, "objects": [
           {"name": "S", "type": "mesh", "points": [[0, 0, 0]],
            "envelope": {"deformers": ["S"], "weights": [{"1": 5}]}},
           {"name": "T", "type": "mesh", "points": [[0, 0, 0]],
            "envelope": {"deformers": ["T"], "weights": []}}]})",
       "f.json: Envelope of object \"S\": weight row 0 lists \"1\", which is no deformer index"},
      // A bad point before the name: named once the name is read.
      {"a point before the name", R"({"orvaneScene": 2, "objects": [
           {"points": [[0, 0, 0], [1, 2]], "type": "mesh", "name": "S"}]})",
       "f.json: object \"S\": \"points\" entry 1 must be an array of three numbers, not [1,2]"},
      {"objects not a list", R"({"orvaneScene": 2, "objects": {}})",
       "f.json: \"objects\" must be an array"},
      {"an entry not an object", R"({"orvaneScene": 2, "objects": [[]]})",
       "f.json: object 0: an object entry must be a JSON object"},
  };
  for (const Case& c : cases) {
    const std::string message = Refusal(c.text);
    // With a start position of 0, rfind can match only at the front: it gives 0 when the message
    // begins with c.message and npos otherwise. This lets the syntax case leave out the parser's
    // own wording after the colon.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.rule << ": " << message;
  }
}

TEST(SceneStream, EntriesReadTheSameInAnyKeyOrder) {
  const std::string inOrder = R"({"orvaneScene": 2, "objects": [
      {"name": "R", "type": "chain", "joints": [[0, 0, 0], [1, 0, 0]], "bones": [{"name": "B"}],
       "effector": {"name": "E"}},
      {"name": "S", "type": "mesh", "points": [[0, 1, 0], [1, 1, 0], [1, 2, 0]],
       "polygons": [[0, 1, 2]],
       "envelopes": [{"deformers": ["R", "B"], "weights": [[100, 0], {"1": 100}, {"0": 50, "1": 50}]},
                     {"deformers": ["B"], "weights": [[100], [100], [100]]}]}]})";
  // The weights stand before the deformers here, so a row such as {"1": 100} is met before its
  // width of 2 is known. The version comes last and is 1, not 2, so the comparison of the written
  // texts also needs them not to depend on the version read.
  const std::string shuffled = R"({"objects": [
      {"effector": {"name": "E"}, "bones": [{"name": "B"}], "joints": [[0, 0, 0], [1, 0, 0]],
       "type": "chain", "name": "R"},
      {"envelopes": [{"weights": [[100, 0], {"1": 100}, {"1": 50, "0": 50}], "deformers": ["R", "B"]},
                     {"weights": [[100], [100], [100]], "deformers": ["B"]}],
       "polygons": [[0, 1, 2]], "points": [[0, 1, 0], [1, 1, 0], [1, 2, 0]], "type": "mesh",
       "name": "S"}], "orvaneScene": 1})";
  const SceneRecord a = ReadSceneText(inOrder, "a.json");
  const SceneRecord b = ReadSceneText(shuffled, "b.json");
  // An ASSERT, since the lines below index objects[1].
  ASSERT_EQ(a.objects.size(), 2u);
  // Rows are stored dense, one after another, two values each: [100, 0] stays, {"1": 100} becomes
  // 0, 100 and {"0": 50, "1": 50} becomes 50, 50.
  EXPECT_EQ(a.objects[1].mesh.envelopes[0].weights, (std::vector<double>{100, 0, 0, 100, 50, 50}));
  EXPECT_EQ(a.objects[1].mesh.polygons, (std::vector<std::vector<long>>{{0, 1, 2}}));
  EXPECT_EQ(WriteSceneText(a), WriteSceneText(b));
}

TEST(SceneStream, StreamedWeightRowsPastTheEnvelopeBudgetAreRefusedWithTheFigures) {
  // 600 points on 600 deformers, one sparse influence a point: 2.7 MB of
  // dense weights a copy, past a budget of 1 MB in every order of keys.
  const size_t n = 600;
  std::string deformers, points, rows;
  for (size_t i = 0; i < n; ++i) {
    const std::string comma = i ? ", " : "";
    deformers += comma + "\"N" + std::to_string(i) + "\"";
    points += comma + "[" + std::to_string(i) + ", 1, 0]";
    // Row i lists deformer i alone, so the text stays small while the dense table it stands for
    // has 600 x 600 values.
    rows += comma + "{\"" + std::to_string(i) + "\": 100}";
  }
  const std::string envelope = R"("deformers": [)" + deformers + R"(], "weights": [)" + rows + "]";
  const std::string text = std::string(R"({"orvaneScene": 2, "objects": [{"name": "S", )") +
                           R"("type": "mesh", "points": [)" + points + R"(], "envelope": {)" +
                           envelope + "}}]}";
  // Limits() hands out shared settings, so the old budget is kept and put back before the check,
  // for the tests that run later.
  const size_t budget = Limits().envelopeMegabytes;
  Limits().envelopeMegabytes = 1;
  const std::string message = Refusal(text);
  Limits().envelopeMegabytes = budget;
  // The whole message is compared, figures included. 600 x 600 x 8 is 2,880,000 bytes, or 2.7 MB
  // at 1,048,576 bytes each; six copies are 17,280,000 bytes, or 16.5 MB.
  EXPECT_EQ(
      message,
      "f.json: Envelope of object \"S\": the envelope weights would take 2.7 MB (600 points x "
      "600 deformers x 8 bytes), and the scene's 16.5 MB in the 6 copies a run holds, past the "
      "budget of 1 MB (--envelope-memory or ORVANE_ENVELOPE_MEMORY raises it)");
}

}  // namespace
}  // namespace orvane::runner
