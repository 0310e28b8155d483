/*
 * Turns a scene record into the text of a scene file in two stages. The writers first build a
 * small document in which long arrays are only placeholders, each holding an index into a list of
 * StreamedArray callbacks. LayOutJson then gets that document and the list, and the callbacks
 * produce rows or entries by index. The callbacks keep references into the record, so it must stay
 * alive and unchanged until the layout ends. A placeholder's index must match the position at
 * which its array was pushed.
 */
#include "runner/formats/json/SceneJsonWrite.h"

#include "runner/common/InputError.h"
#include "runner/formats/json/ClipJson.h"
#include "runner/formats/json/ContentJson.h"
#include "runner/formats/json/Float32Json.h"
#include "runner/formats/json/JsonLayout.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/PoseJson.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/formats/json/SourceFileJson.h"
#include "runner/formats/json/WeightRowJson.h"
#include "runner/formats/json/WeightShares.h"
#include "runner/record/NameCheck.h"

namespace orvane::runner {

namespace {

// Tests the inverse as well as the pose, because a very small scale looks harmless in the matrix
// itself: a uniform scale of 0.001 has 1000 in its inverse.
bool InRange(const PoseValue& pose) {
  return pose.matrix().cwiseAbs().maxCoeff() <= kMaxMagnitude &&
         pose.inverse(Eigen::Affine).matrix().cwiseAbs().maxCoeff() <= kMaxMagnitude;
}

// A placement that was not given leaves both keys out, so its absence survives in the file.
void WritePlacement(const Placement& placement, Json& object) {
  if (placement.given) object[placement.local ? "local" : "global"] = WritePose(placement.pose);
}

// An object's placement; a global pose past the range the reader takes (a
// scale under a scale) is written relative to the parent, where it lies in
// range as it was read.
void WriteObjectPlacement(const ObjectRecord& record, Json& object) {
  // For example, a scale of 1000 under a parent scaled by 1000 has a global scale of 1000000,
  // while toParent still holds 1000. Without a toParent, the global pose is written whatever its
  // range.
  if (record.placement.given && !record.placement.local && record.toParent &&
      !InRange(record.placement.pose)) {
    object["local"] = WritePose(*record.toParent);
    return;
  }
  WritePlacement(record.placement, object);
}

Json WriteVector3List(const std::vector<Eigen::Vector3d>& points) {
  Json list = Json::array();
  for (const Eigen::Vector3d& p : points) list.push_back(WriteVector3(p));
  return list;
}

// The chain's keys after the common ones, the root's pose after the joints.
void WriteChain(const ChainRecord& chain, const Placement& root, Json& entry) {
  entry["dimension"] = chain.is3D ? "3D" : "2D";
  entry["normal"] = WriteVector3(chain.normal);
  entry["ikMuted"] = chain.ikMuted;
  entry["joints"] = WriteVector3List(chain.joints);
  WritePlacement(root, entry);
  Json bones = Json::array();
  for (const ElementRecord& b : chain.bones) {
    Json bone{{"name", b.name}};
    // The length is written only where the record has one; ReadSceneJson refuses a chain that
    // gives lengths for some bones only.
    if (b.length) bone["length"] = *b.length;
    WritePlacement(b.placement, bone);
    bones.push_back(bone);
  }
  entry["bones"] = bones;
  Json effector{{"name", chain.effector.name}};
  if (!chain.effector.parent.empty()) effector["parent"] = chain.effector.parent;
  WritePlacement(chain.effector.placement, effector);
  entry["effector"] = effector;
}

// The envelope, its weight rows streamed into nested.
Json WriteEnvelope(const EnvelopeRecord& envelope, StreamedArrays& nested) {
  const size_t count = envelope.deformers.size();
  StreamedArray rows;
  // Weights lie row after row, one value per deformer: 12 weights for 3 deformers make 4 rows, and
  // row 2 starts at value 6. With no deformers the row count is 0, which also avoids dividing by
  // zero.
  rows.size = count ? envelope.weights.size() / count : 0;
  const bool shares = WriteWeightsAsShares(envelope.weights, count);
  if (shares) {
    // found is scratch space owned by the callback and reused from row to row, hence mutable.
    // FindShares gets both halves of it, count values each, and the row is written from the first
    // half.
    rows.row = [&envelope, count, found = std::vector<double>(2 * count)](
                   size_t p, std::string& out) mutable {
      FindShares(envelope.weights.data() + p * count, count, found.data(), found.data() + count);
      AppendWeightRow(found.data(), count, out, true);
    };
  } else {
    rows.row = [&envelope, count](size_t p, std::string& out) {
      AppendWeightRow(envelope.weights.data() + p * count, count, out);
    };
  }
  nested.push_back(std::move(rows));
  // The deformers go in before the weights: SceneStream streams weight rows only if it has already
  // met a non-empty deformers array, whose size tells it the row width.
  Json value{{"deformers", envelope.deformers}};
  if (shares) value["sharesFloat32"] = true;
  value["weights"] = StreamedPlaceholder(nested.size() - 1);
  if (!envelope.bind.empty()) {
    Json bind = Json::array();
    for (const PoseValue& pose : envelope.bind) bind.push_back(WritePose(pose));
    value["bind"] = bind;
  }
  if (envelope.meshBind) value["meshBind"] = WritePose(*envelope.meshBind);
  return value;
}

// The "type" of each kind of object, in the order of ObjectKind.
const char* const kTypeNames[] = {"model", "null", "mesh", "chain"};

// The entry of record's object index, its points, polygons and weight rows
// streamed into nested.
Json WriteObject(const SceneRecord& record, size_t index, StreamedArrays& nested) {
  const ObjectRecord& object = record.objects[index];
  // The kind indexes kTypeNames directly, so a new ObjectKind needs its name at the same position.
  // An empty parent is written as the scene root's name.
  Json entry{{"name", object.name},
             {"type", kTypeNames[static_cast<int>(object.kind)]},
             {"parent", object.parent.empty() ? std::string(kSceneRootName) : object.parent}};
  if (object.kind == ObjectKind::kChain) {
    WriteChain(object.chain, object.placement, entry);
    return entry;
  }
  WriteObjectPlacement(object, entry);
  if (object.kind != ObjectKind::kMesh) return entry;
  const MeshRecord& mesh = object.mesh;
  StreamedArray points;
  points.size = mesh.points.size();
  const bool float32 = WritePointsAsFloat32(mesh.points);
  // The number form is chosen once for the whole mesh, since the single pointsFloat32 key speaks
  // for all its points.
  points.row = [&mesh, append = float32 ? AppendFloat32 : AppendNumber](size_t i,
                                                                        std::string& out) {
    const Eigen::Vector3d& p = mesh.points[i];
    out += '[';
    append(p.x(), out);
    out += ", ";
    append(p.y(), out);
    out += ", ";
    append(p.z(), out);
    out += ']';
  };
  nested.push_back(std::move(points));
  if (float32) entry["pointsFloat32"] = true;
  // Take the index right after the push: polygons and envelopes add further arrays to nested, and
  // size() - 1 would then point at one of those.
  entry["points"] = StreamedPlaceholder(nested.size() - 1);
  StreamedArray polygons;
  polygons.size = mesh.polygons.size();
  polygons.row = [&mesh](size_t i, std::string& out) {
    out += '[';
    for (size_t k = 0; k < mesh.polygons[i].size(); ++k) {
      if (k) out += ", ";
      AppendInteger(mesh.polygons[i][k], out);
    }
    out += ']';
  };
  nested.push_back(std::move(polygons));
  // Polygons follow the points because SceneStream needs the point count to check their indices as
  // they stream.
  entry["polygons"] = StreamedPlaceholder(nested.size() - 1);
  // One envelope is written as "envelope", as files always had it; several
  // as "envelopes", in order of application.
  if (mesh.envelopes.size() == 1) entry["envelope"] = WriteEnvelope(mesh.envelopes.front(), nested);
  // Two envelopes become a two-element "envelopes" array; a mesh with none gets neither key.
  if (mesh.envelopes.size() > 1) {
    Json envelopes = Json::array();
    for (const EnvelopeRecord& envelope : mesh.envelopes)
      envelopes.push_back(WriteEnvelope(envelope, nested));
    entry["envelopes"] = envelopes;
  }
  if (!Empty(mesh.attributes)) entry["attributes"] = WriteMeshAttributesJson(mesh.attributes);
  return entry;
}

Json WriteSelection(const SelectionRecord& selection) {
  Json items = Json::array();
  for (const SelectionItemRecord& item : selection.items) {
    Json entry{{"name", item.name}};
    // Vertices take precedence: the branch key is written only for an item without them.
    if (item.vertices) {
      entry["vertices"] = *item.vertices;
    } else if (item.branch) {
      entry["branch"] = true;
    }
    items.push_back(entry);
  }
  return Json{{"filter", selection.filter}, {"items", items}};
}

}  // namespace

std::string WriteSceneText(const SceneRecord& record) {
  // Checked before anything is laid out, so a refused record yields no partial text.
  if (PosedAfterBinding(record)) throw InputError(kUnbuiltPose);
  StreamedArrays objects;
  StreamedArray entries;
  entries.size = record.objects.size();
  // Entries are built on request, and the nested list passed in belongs to the entry, so
  // placeholder indices inside an object are separate from those of the document.
  entries.element = [&record](size_t i, StreamedArrays& nested) {
    return WriteObject(record, i, nested);
  };
  // Must be pushed first, as the document refers to it by the fixed index 0; clips, when there are
  // any, take index 1.
  objects.push_back(std::move(entries));
  Json doc{{"orvaneScene", kSceneFormatVersion},
           {"objects", StreamedPlaceholder(0)},
           {"selection", WriteSelection(record.selection)}};
  if (!EmptyContent(record.content)) doc["content"] = WriteContentJson(record.content);
  if (!SourceFileEmpty(record.file)) doc["file"] = WriteSourceFile(record.file);
  if (!record.clips.empty()) {
    StreamedArray clips;
    clips.size = record.clips.size();
    clips.element = [&record](size_t i, StreamedArrays&) { return WriteClipJson(record.clips[i]); };
    objects.push_back(std::move(clips));
    doc["clips"] = StreamedPlaceholder(1);
  }
  std::string text;
  LayOutJson(doc, objects, 0, 0, text);
  text += '\n';
  return text;
}

Json WriteSceneJson(const SceneRecord& record) {
  // Parsing the finished text replaces the placeholders with real arrays, at the cost of holding
  // the whole document in memory.
  return ParseJson(WriteSceneText(record), "the saved scene");
}

}  // namespace orvane::runner
