// Building the host scene from a scene record and recording it back: every
// envelope of a mesh, the selection from the command line's options, and a
// failed read that leaves the scene as it was.
#include <gtest/gtest.h>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/formats/json/JsonSceneDoor.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/formats/json/SceneJsonWrite.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/record/HostSceneRecord.h"
#include "runner/record/SceneSelection.h"

namespace orvane::runner {
namespace {

// M (model)
// `R -> B1 -> B2 -> E (chain)
// `S (mesh of three points, enveloped to B1 and B2)
SceneRecord SmallRecord() {
  // Three joints make two bones, each 1 long, with the effector named apart from them. The weights
  // hold one row per point and one column per deformer, in percent: the middle point takes 50 from
  // each bone. Deformers go by full name, which is the model's name and their own, without the
  // chain's.
  return ReadSceneJson(ParseJson(R"({
    "orvaneScene": 1,
    "objects": [
      {"name": "M", "type": "model"},
      {"name": "R", "type": "chain", "parent": "M", "joints": [[0, 0, 0], [1, 0, 0], [2, 0, 0]],
       "bones": [{"name": "B1"}, {"name": "B2"}], "effector": {"name": "E"}},
      {"name": "S", "type": "mesh", "parent": "M", "points": [[0, 1, 0], [1, 1, 0], [2, 1, 0]],
       "envelope": {"deformers": ["M.B1", "M.B2"], "weights": [[100, 0], [50, 50], [0, 100]]}}
    ]
  })",
                                 "small"),
                       "small.json");
}

TEST(SceneBuild, RecordOfTheBuiltSceneHoldsKindsNamesAndPoses) {
  BuildHostScene(SmallRecord(), "small.json");
  SceneRecord record = RecordHostScene();
  // The chain is one object of the record, with its bones and effector inside it, so M, R and S
  // make three. The indexes used below rest on this count, hence the ASSERT.
  ASSERT_EQ(record.objects.size(), 3u);
  EXPECT_EQ(record.objects[0].kind, ObjectKind::kModel);
  EXPECT_EQ(record.objects[0].parent, "");
  const ObjectRecord& chain = record.objects[1];
  EXPECT_EQ(chain.kind, ObjectKind::kChain);
  EXPECT_EQ(chain.parent, "M");
  ASSERT_EQ(chain.chain.bones.size(), 2u);
  EXPECT_EQ(chain.chain.bones[1].name, "B2");
  // The JSON gives no length, so this one comes from the joints at x = 0 and x = 1.
  EXPECT_EQ(*chain.chain.bones[0].length, 1.0);
  // The effector hangs under the chain's root, not under the last bone.
  EXPECT_EQ(chain.chain.effector.parent, "M.R");
  // B2 starts where B1 ends, at the second joint.
  EXPECT_EQ(chain.chain.bones[1].placement.pose.translation(), Eigen::Vector3d(1, 0, 0));
  const ObjectRecord& mesh = record.objects[2];
  ASSERT_EQ(mesh.mesh.envelopes.size(), 1u);
  EXPECT_EQ(mesh.mesh.envelopes[0].deformers, (std::vector<std::string>{"M.B1", "M.B2"}));
  // The rows of the JSON come back flattened point by point: 100, 0, then 50, 50, then 0, 100.
  EXPECT_EQ(mesh.mesh.envelopes[0].weights, (std::vector<double>{100, 0, 50, 50, 0, 100}));
  // At their bind poses, which the builder takes again.
  EXPECT_TRUE(mesh.mesh.envelopes[0].bind.empty());
  EXPECT_FALSE(mesh.mesh.envelopes[0].meshBind);
}

// A record filled as an importer would, with no file behind it:
// Rig (model)
// `Armature (null, scaled by 2)
//   `Hip -> Thigh -> Shin -> Foot (chain, 3D)
// `Legs (mesh bound at an explicit pose)
TEST(SceneBuild, AHandMadeRecordBuildsWithScaleAndBindPoses) {
  SceneRecord record;
  ObjectRecord model;
  model.kind = ObjectKind::kModel;
  model.name = "Rig";
  ObjectRecord armature;
  armature.kind = ObjectKind::kNull;
  armature.name = "Armature";
  armature.parent = "Rig";
  // The scale of 2 sits above the chain only; the mesh hangs directly under the model.
  armature.placement = {true, true, host::MakePose({0, 1, 0}, {0, 0, 0}, {2, 2, 2})};
  ObjectRecord hip;
  hip.kind = ObjectKind::kChain;
  hip.name = "Hip";
  hip.parent = "Rig.Armature";
  hip.chain.is3D = true;
  hip.chain.joints = {{0, 10, 0}, {0, 5, 0}, {0, 1, 0}};
  // One bone fewer than joints. The bones carry nothing but their names, so where they stand
  // follows from the joints.
  hip.chain.bones = {{"Thigh", {}, std::nullopt, "", std::nullopt},
                     {"Shin", {}, std::nullopt, "", std::nullopt}};
  hip.chain.effector.name = "Foot";
  ObjectRecord legs;
  legs.kind = ObjectKind::kMesh;
  legs.name = "Legs";
  legs.parent = "Rig";
  legs.mesh.points = {{0, 9, 0}, {0, 4, 0}};
  EnvelopeRecord envelope;
  envelope.deformers = {"Rig.Thigh", "Rig.Shin"};
  // Two points by two deformers: the second point takes 25 from Thigh and 75 from Shin.
  envelope.weights = {100, 0, 25, 75};
  // One bind pose per deformer, in the order of the deformers: Thigh's, then Shin's.
  envelope.bind = {host::MakePose({0, 10, 0}), host::MakePose({0, 5, 0})};
  // The offset of 1 along Z stands nowhere else in the record, so finding it on the built envelope
  // shows that the explicit pose was used.
  envelope.meshBind = host::MakePose({0, 0, 1});
  legs.mesh.envelopes = {envelope};
  // Listed children first: the builder places parents first.
  record.objects = {legs, hip, armature, model};
  // Shin alone: no branch and no vertices.
  record.selection.items = {{"Rig.Shin", false, std::nullopt}};
  BuildHostScene(record, "importer");

  // Full names hold the model and the object only, so the chain is "Rig.Hip" although its parent
  // is the armature.
  EXPECT_EQ(host::FullName(host::Parent(host::Find("Rig.Hip"))), "Rig.Armature");
  // The first column of the linear part is the X axis with its scale; its length is the scale, 2.
  EXPECT_EQ(host::Global(host::Find("Rig.Armature")).linear().col(0).norm(), 2.0);
  EXPECT_TRUE(host::Is3DChain(host::Find("Rig.Hip")));
  // The tip is the third joint just as given. Were the joints taken in the armature's frame, its
  // offset and scale would put it at (0, 1 + 2 * 1, 0) = (0, 3, 0).
  EXPECT_EQ(host::BoneTip(host::Find("Rig.Shin")), Eigen::Vector3d(0, 1, 0));
  XSI::CRef skin = host::Envelopes(host::Find("Rig.Legs")).front();
  EXPECT_EQ(host::Weights(skin), envelope.weights);
  EXPECT_EQ(host::BindPose(skin, 1).matrix(), envelope.bind[1].matrix());
  EXPECT_EQ(host::MeshBindPose(skin).matrix(), envelope.meshBind->matrix());
  ASSERT_EQ(host::SelectionItems().size(), 1u);
  EXPECT_EQ(host::FullName(host::SelectionItems()[0].ref), "Rig.Shin");
}

// The second envelope differs from the first in deformers and weights, so a swapped or dropped one
// shows up. The scene is then checked in the host, in the record read back and in the JSON.
TEST(SceneBuild, EveryEnvelopeOfAMeshIsBuiltAndRecordedInOrder) {
  SceneRecord record = SmallRecord();
  EnvelopeRecord second;
  second.deformers = {"M.B2"};
  // One deformer, so one weight for each of the three points.
  second.weights = {100, 100, 100};
  record.objects[2].mesh.envelopes.push_back(second);
  BuildHostScene(record, "two.json");
  std::vector<XSI::CRef> envelopes = host::Envelopes(host::Find("M.S"));
  ASSERT_EQ(envelopes.size(), 2u);
  EXPECT_EQ(host::Weights(envelopes[1]), second.weights);
  SceneRecord back = RecordHostScene();
  ASSERT_EQ(back.objects[2].mesh.envelopes.size(), 2u);
  EXPECT_EQ(back.objects[2].mesh.envelopes[1].deformers, second.deformers);
  EXPECT_EQ(back.objects[2].mesh.envelopes[1].weights, second.weights);
  // A scene file holds them as "envelopes", in order, and reads them back
  // so that saving again gives the same bytes.
  const Json saved = WriteSceneJson(back);
  const Json& mesh = saved["objects"][2];
  // With several envelopes the list takes the place of the single "envelope" key that SmallRecord
  // uses.
  EXPECT_FALSE(mesh.contains("envelope"));
  ASSERT_EQ(mesh["envelopes"].size(), 2u);
  EXPECT_EQ(mesh["envelopes"][1]["deformers"], Json::array({"M.B2"}));
  // Goes through text, not just the Json value, so that the formatter and the parser are part of
  // the round trip.
  BuildHostScene(ReadSceneJson(ParseJson(FormatJson(saved), "two.json"), "two.json"), "two.json");
  EXPECT_EQ(FormatJson(WriteSceneJson(RecordHostScene())), FormatJson(saved));
}

TEST(SceneBuild, SelectionOptionsReplaceTheRecordsSelection) {
  SelectionOptions options;
  options.nodes = {"M.B1"};
  options.branches = {"M"};
  // A mesh's full name, a colon, then point indices. They are given as 2,0 on purpose: the order
  // must come back unsorted.
  options.vertices = {"M.S:2,0"};
  SceneRecord record = SmallRecord();
  record.selection = SelectionFromOptions(options);
  BuildHostScene(record, "small.json");
  EXPECT_EQ(host::SelectionFilter(), "Vertex");
  std::vector<host::SelectedItem> items = host::SelectionItems();
  // Nodes come first, then branches, then vertices, whatever the kind of the last item does to the
  // filter.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(host::FullName(items[0].ref), "M.B1");
  EXPECT_FALSE(items[0].branch);
  EXPECT_TRUE(items[1].branch);
  SelectionRecord back = RecordSelection();
  ASSERT_EQ(back.items.size(), 3u);
  EXPECT_EQ(back.items[2].name, "M.S");
  EXPECT_EQ(*back.items[2].vertices, (std::vector<long>{2, 0}));
}

TEST(SceneBuild, AnUnknownSelectedObjectNamesTheItem) {
  SelectionOptions options;
  // Items are counted from 0, so "Nope" is item 1 in the message.
  options.nodes = {"M.B1", "Nope"};
  SceneRecord record = SmallRecord();
  record.selection = SelectionFromOptions(options);
  try {
    BuildHostScene(record, "small.json");
    // Without this, a build that accepts the unknown name would pass the test.
    FAIL() << "built";
  } catch (const InputError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "small.json: selection item 1: unknown object \"Nope\": no object has that full name");
  }
}

TEST(SceneBuild, AFileThatCannotBeReadLeavesTheSceneAsItWas) {
  BuildHostScene(SmallRecord(), "small.json");
  // The whole scene as text, so a change to anything the format stores is caught at the end.
  const std::string before = FormatJson(SaveScene());
  Json bad =
      ParseJson(R"({"orvaneScene": 1, "objects": [{"name": "A", "type": "camera"}]})", "bad");
  EXPECT_THROW(LoadScene(bad, "bad.json"), InputError);
  // The type is a known one here; it is the parent that does not exist. Both failures must come
  // before the scene is touched.
  Json orphan = ParseJson(R"({"orvaneScene": 1, "objects": [{"name": "A", "type": "null",
                              "parent": "Z"}]})",
                          "orphan");
  EXPECT_THROW(LoadScene(orphan, "orphan.json"), InputError);
  EXPECT_EQ(FormatJson(SaveScene()), before);
}

}  // namespace
}  // namespace orvane::runner
