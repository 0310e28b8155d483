// Reading scene files: each entry is read and checked as it comes, into
// the record's plain values.
#include "runner/formats/json/SceneJsonRead.h"

#include <algorithm>
#include <limits>

#include "runner/common/MessageText.h"
#include "runner/formats/json/ContentJson.h"
#include "runner/formats/json/Float32Json.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/PoseJson.h"
#include "runner/formats/json/SceneJsonParts.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/formats/json/WeightRowJson.h"
#include "runner/formats/json/WeightShares.h"
#include "runner/record/EnvelopeBudget.h"
#include "runner/record/NameCheck.h"

namespace orvane::runner {

namespace {

// The largest index a file may give before the scene says how many there
// are.
constexpr size_t kAnyIndex = static_cast<size_t>(std::numeric_limits<long>::max());

// The index travels as the subtype of an empty binary value, so HeldPlaceholder(5) comes back as
// 5. Call IsHeld first: for a value of another type get_binary throws nlohmann-json's type_error,
// not an InputError.
size_t HeldIndex(const Json& placeholder) {
  return static_cast<size_t>(placeholder.get_binary().subtype());
}

// Both keys absent is no error here: p.given then keeps its default, and ReadChain decides later
// whether a pose was needed. p.local records which key held the pose.
Placement ReadPlacement(const Json& object, const std::string& where) {
  Placement p;
  const Json* global = Member(object, "global");
  const Json* local = Member(object, "local");
  if (global && local) Fail(where, "give either \"global\" or \"local\", not both");
  if (global || local) {
    p.given = true;
    p.local = local != nullptr;
    p.pose = ReadPose(global ? *global : *local, where, global ? "\"global\"" : "\"local\"");
  }
  return p;
}

// Until the name is read, messages can say only which chain is meant; from then on they use at,
// which names the element. The two key lists differ, so "length" can be found below only for a
// bone and "parent" only for the effector.
ElementRecord ReadElement(const Json& value, const std::string& where, bool bone) {
  if (bone) {
    CheckObject(value, where, "a bone", {"name", "length", "global", "local"});
  } else {
    CheckObject(value, where, "the effector", {"name", "parent", "global", "local"});
  }
  ElementRecord e;
  e.name = ReadString(Required(value, "name", where), where, "\"name\"");
  const std::string at = ElementWhere(where, bone, e.name);
  CheckName(e.name, at);
  e.placement = ReadPlacement(value, at);
  if (const Json* length = Member(value, "length")) {
    e.length = ReadNumber(*length, at, "\"length\"");
    if (!(*e.length > 0.0)) Fail(at, "zero-length bone: \"length\" must be above zero");
  }
  if (const Json* parent = Member(value, "parent"))
    e.parent = ReadString(*parent, at, "\"parent\"");
  return e;
}

// object.placement must already be read, because the check of exact lengths at the end tests it
// along with the poses of the bones and the effector.
void ReadChain(const Json& value, const std::string& where, ObjectRecord& object) {
  ChainRecord& chain = object.chain;
  if (const Json* d = Member(value, "dimension")) {
    std::string dimension = ReadString(*d, where, "\"dimension\"");
    if (dimension != "2D" && dimension != "3D")
      Fail(where, "\"dimension\" must be \"2D\" or \"3D\"");
    chain.is3D = dimension == "3D";
  }
  if (const Json* n = Member(value, "normal")) {
    chain.normal = ReadVector3(*n, where, "\"normal\"");
    if (!(chain.normal.norm() > 0.0)) Fail(where, "\"normal\" must not be zero");
  }
  if (const Json* m = Member(value, "ikMuted")) chain.ikMuted = ReadBool(*m, where, "\"ikMuted\"");
  chain.joints = ReadVector3List(Required(value, "joints", where), where, "\"joints\"");
  const auto& joints = chain.joints;
  // This check also keeps joints.size() - 1 below from wrapping around on an empty list, and
  // boneCount at 1 or more.
  if (joints.size() < 2) {
    Fail(where, "a chain needs at least two joints (the root and one bone's end), not " +
                    std::to_string(joints.size()));
  }
  for (size_t i = 1; i < joints.size(); ++i) {
    if (!((joints[i] - joints[i - 1]).norm() > 0.0)) {
      Fail(where, "zero-length bone: joints " + std::to_string(i - 1) + " and " +
                      std::to_string(i) + " are at the same place");
    }
  }
  // Bones fill the gaps between neighbouring joints: four joints make three bones, and a list of
  // four entries is refused.
  const size_t boneCount = joints.size() - 1;
  if (const Json* bones = Member(value, "bones")) {
    if (!bones->is_array()) Fail(where, "\"bones\" must be an array");
    if (bones->size() != boneCount) {
      Fail(where, std::to_string(joints.size()) + " joints make " + std::to_string(boneCount) +
                      " bones, but \"bones\" lists " + std::to_string(bones->size()));
    }
    for (const Json& b : *bones) chain.bones.push_back(ReadElement(b, where, true));
  } else {
    chain.bones.resize(boneCount);
  }
  if (const Json* e = Member(value, "effector")) chain.effector = ReadElement(*e, where, false);
  // Lengths are all or none: with three bones, withLength may be 0 or 3, while 1 or 2 is refused.
  size_t withLength = 0;
  for (const ElementRecord& b : chain.bones) withLength += b.length ? 1 : 0;
  if (withLength != 0 && withLength != boneCount) {
    Fail(where, "give a \"length\" for every bone or for none");
  }
  if (withLength) {
    // Exact lengths come with saved poses: without them the chain's
    // elements would stand nowhere in particular.
    auto needPose = [](const std::string& at, const Placement& p) {
      if (!p.given) Fail(at, "bones with a \"length\" need a pose for every chain element");
    };
    needPose(where, object.placement);
    for (const ElementRecord& b : chain.bones)
      needPose(ElementWhere(where, true, b.name), b.placement);
    needPose(ElementWhere(where, false, chain.effector.name), chain.effector.placement);
  }
}

// The value of an optional true/false key, false when absent.
bool ReadFlag(const Json& object, const char* key, const std::string& where) {
  const Json* flag = Member(object, key);
  return flag && ReadBool(*flag, where, Quote(key));
}

// Turns rows of float32 shares (points x count) into their percentages.
void ReadShares(const std::string& where, size_t count, std::vector<double>& weights) {
  // count must not be 0, or the loop below would not advance; ReadEnvelope refuses an empty
  // deformer list before it gets here. The row is copied to shares because its percentages are
  // written over it in weights. With two deformers, row 1 starts at weights[2].
  std::vector<double> shares(count);
  for (size_t start = 0, p = 0; start < weights.size(); start += count, ++p) {
    double total = 0.0;
    for (size_t d = 0; d < count; ++d) {
      // Sign and sum are judged on the value AsFloat32 returns, not on the double from the file,
      // so that the percentages come from the same numbers that were checked.
      shares[d] = AsFloat32(weights[start + d]);
      if (shares[d] < 0.0) {
        Fail(where, "weight row " + std::to_string(p) +
                        " gives a negative share; shares are numbers from 0");
      }
      total += shares[d];
    }
    if (!(total > 0.0)) {
      Fail(where, "weight row " + std::to_string(p) + ": its shares sum to 0");
    }
    PercentagesOfShares(shares.data(), count, weights.data() + start);
  }
}

// The deformers come first because their number is the width of each weight row; points must be
// the mesh's final point count, since the rows are counted against it. Weights reach
// envelope.weights either from held or from the document, and the share conversion and the bind
// poses then treat both alike.
EnvelopeRecord ReadEnvelope(const Json& value, const std::string& where, const char* field,
                            size_t points, HeldArrays& held) {
  CheckObject(value, where, field, {"deformers", "sharesFloat32", "weights", "bind", "meshBind"});
  EnvelopeRecord envelope;
  const Json& names = Required(value, "deformers", where);
  if (!names.is_array() || names.empty())
    Fail(where, "\"deformers\" must be a non-empty array of full names");
  for (const Json& n : names) {
    std::string name = ReadString(n, where, "a deformer");
    if (std::find(envelope.deformers.begin(), envelope.deformers.end(), name) !=
        envelope.deformers.end()) {
      Fail(where, "the deformer " + Quote(name) + " is listed twice");
    }
    // The order of the file is kept, because column d of a weight row and bind pose d belong to
    // deformer d.
    envelope.deformers.push_back(name);
  }
  const size_t count = envelope.deformers.size();
  const Json& rows = Required(value, "weights", where);
  if (!rows.is_array() && !IsHeld(rows))
    Fail(where, "\"weights\" must be an array with one row per point");
  // A null heldRows selects the document path from here on. held must come from the same file as
  // value, since the placeholder holds nothing but a position in held.weightRows.
  HeldArray<double>* heldRows = IsHeld(rows) ? &held.weightRows[HeldIndex(rows)] : nullptr;
  // The held count covers the rows after a bad one too, so a wrong number of rows is reported
  // before a bad row is.
  const size_t rowCount = heldRows ? heldRows->count : rows.size();
  if (rowCount != points) {
    Fail(where, "\"weights\" has " + std::to_string(rowCount) + " rows, but the mesh has " +
                    std::to_string(points) + " points");
  }
  CheckEnvelopeBudget(points, count, 0, where);
  if (heldRows) {
    if (heldRows->firstBad) {
      // Called for its exception: the row failed while the file was streamed and fails here again,
      // now with the object and row named. heldRows->values stops before that row, so going on
      // would leave the weights short.
      ReadWeightRow(*heldRows->firstBad, count, where,
                    "weight row " + std::to_string(heldRows->firstBadIndex), envelope.weights);
    }
    envelope.weights = std::move(heldRows->values);
  } else {
    envelope.weights.reserve(rows.size() * count);
    for (size_t p = 0; p < rows.size(); ++p) {
      // Rows are laid end to end: with three deformers, the weight of point 2 for deformer 1 is at
      // 2 * 3 + 1 = 7.
      ReadWeightRow(rows[p], count, where, "weight row " + std::to_string(p), envelope.weights);
    }
  }
  if (ReadFlag(value, "sharesFloat32", where)) ReadShares(where, count, envelope.weights);
  if (const Json* poses = Member(value, "bind")) {
    if (!poses->is_array() || poses->size() != count) {
      Fail(where, "\"bind\" must have one pose per deformer");
    }
    for (size_t d = 0; d < poses->size(); ++d) {
      envelope.bind.push_back(ReadPose((*poses)[d], where, "bind pose " + std::to_string(d)));
    }
  }
  if (const Json* pose = Member(value, "meshBind"))
    envelope.meshBind = ReadPose(*pose, where, "\"meshBind\"");
  return envelope;
}

// The elements of a held array, once the first bad one (if any) is read
// again by read, which then throws the message that names it.
template <class T, class Read>
std::vector<T> TakeHeld(HeldArray<T>& array, Read read) {
  // read has to throw here, since values ends before the bad element and returning it would
  // silently shorten the array. The move below empties the held array, so it can be taken once.
  if (array.firstBad) read(*array.firstBad, array.firstBadIndex);
  return std::move(array.values);
}

// Points are read first because polygon indices are checked against their number. Each of the two
// lists may on its own be a placeholder or a plain array. Envelopes are left for
// ReadMeshEnvelopes.
void ReadMesh(const Json& value, const std::string& where, MeshRecord& mesh, HeldArrays& held) {
  const Json& points = Required(value, "points", where);
  if (IsHeld(points)) {
    mesh.points = TakeHeld(held.points[HeldIndex(points)], [&](const Json& point, size_t i) {
      ReadVector3(point, where, "\"points\" entry " + std::to_string(i));
    });
  } else {
    mesh.points = ReadVector3List(points, where, "\"points\"");
  }
  if (ReadFlag(value, "pointsFloat32", where)) {
    for (Eigen::Vector3d& p : mesh.points) p = p.unaryExpr([](double x) { return AsFloat32(x); });
  }
  if (const Json* polygons = Member(value, "polygons")) {
    auto read = [&](const Json& polygon, size_t p) {
      return ReadPolygon(polygon, mesh.points.size(), where, "polygon " + std::to_string(p));
    };
    if (IsHeld(*polygons)) {
      mesh.polygons = TakeHeld(held.polygons[HeldIndex(*polygons)], read);
      return;
    }
    if (!polygons->is_array()) Fail(where, "\"polygons\" must be an array of point index arrays");
    for (size_t p = 0; p < polygons->size(); ++p) mesh.polygons.push_back(read((*polygons)[p], p));
  }
}

// The kinds of object a file names in "type", with the keys each may have.
struct KindKeys {
  const char* type;
  ObjectKind kind;
  const char* what;  // in messages
  // An initializer_list does not own its elements. These live as long as kKinds because its
  // entries are initialized in place; a list copied from a temporary entry would dangle.
  std::initializer_list<const char*> keys;
};
// A key that a reader looks up must be listed here, or CheckObject refuses the file first;
// "envelope" and "envelopes" are listed although ReadObject leaves them to ReadMeshEnvelopes. The
// type names are repeated by hand in ReadObject's message for an unknown type.
const KindKeys kKinds[] = {
    {"model", ObjectKind::kModel, "a model", {"name", "type", "parent", "global", "local"}},
    {"null", ObjectKind::kNull, "a null", {"name", "type", "parent", "global", "local"}},
    {"mesh",
     ObjectKind::kMesh,
     "a mesh",
     {"name", "type", "parent", "global", "local", "pointsFloat32", "points", "polygons",
      "envelope", "envelopes", "attributes"}},
    {"chain",
     ObjectKind::kChain,
     "a chain",
     {"name", "type", "parent", "global", "local", "dimension", "normal", "ikMuted", "joints",
      "bones", "effector"}},
};

}  // namespace

// Messages name the object by index until its name is read, as in "object 3", then by name. The
// placement is read before the chain, which tests it, and the mesh before its attributes, whose
// reader takes the point and polygon counts.
ObjectRecord ReadObject(const Json& value, size_t index, const std::string& source,
                        HeldArrays& held) {
  ObjectRecord object;
  std::string where = source + ": object " + std::to_string(index);
  if (!value.is_object()) Fail(where, "an object entry must be a JSON object");
  object.name = ReadString(Required(value, "name", where), where, "\"name\"");
  where = ObjectWhere(source, object.name);
  CheckName(object.name, where);
  const std::string type = ReadString(Required(value, "type", where), where, "\"type\"");
  const KindKeys* kind = nullptr;
  for (const KindKeys& k : kKinds) {
    if (type == k.type) kind = &k;
  }
  if (!kind) {
    Fail(where, "unknown type " + Quote(type) + " (known types: model, null, mesh, chain)");
  }
  CheckObject(value, where, kind->what, kind->keys);
  object.kind = kind->kind;
  if (const Json* parent = Member(value, "parent")) {
    object.parent = ReadString(*parent, where, "\"parent\"");
    if (object.parent == kSceneRootName) object.parent.clear();
  }
  object.placement = ReadPlacement(value, where);
  if (object.kind == ObjectKind::kChain) ReadChain(value, where, object);
  if (object.kind == ObjectKind::kMesh) {
    ReadMesh(value, where, object.mesh, held);
    if (const Json* attributes = Member(value, "attributes")) {
      object.mesh.attributes = ReadMeshAttributesJson(*attributes, object.mesh.points.size(),
                                                      object.mesh.polygons.size(), where);
    }
  }
  return object;
}

SelectionRecord ReadSelection(const Json& value, const std::string& source) {
  const std::string where = source + ": selection";
  SelectionRecord selection;
  CheckObject(value, source, "\"selection\"", {"filter", "items"});
  if (const Json* f = Member(value, "filter")) {
    selection.filter = ReadString(*f, where, "\"filter\"");
  }
  // An absent "filter" leaves the record's default, which goes through this test too, so the
  // default has to be one of the two names.
  if (selection.filter != "object" && selection.filter != "Vertex") {
    Fail(where, "unknown filter " + Quote(selection.filter) + " (known filters: object, Vertex)");
  }
  const Json* items = Member(value, "items");
  if (!items) return selection;
  if (!items->is_array()) Fail(where, "\"items\" must be an array");
  for (size_t i = 0; i < items->size(); ++i) {
    const Json& item = (*items)[i];
    const std::string at = SelectionItemWhere(source, i);
    CheckObject(item, at, "a selection item", {"name", "branch", "vertices"});
    SelectionItemRecord record;
    record.name = ReadString(Required(item, "name", at), at, "\"name\"");
    if (const Json* vertices = Member(item, "vertices")) {
      if (Member(item, "branch")) Fail(at, "a vertex selection has no \"branch\"");
      if (!vertices->is_array()) Fail(at, "\"vertices\" must be an array of point indices");
      // The list is created before the loop so that an empty "vertices" array still counts as a
      // vertex selection, distinct from an item without the key.
      record.vertices.emplace();
      for (const Json& v : *vertices) {
        // The item is known just by name here, so the index is checked for fitting a long and not
        // against a point count.
        record.vertices->push_back(ReadIndex(v, kAnyIndex, at, "a vertex index"));
      }
    } else if (const Json* b = Member(item, "branch")) {
      record.branch = ReadBool(*b, at, "\"branch\"");
    }
    selection.items.push_back(record);
  }
  return selection;
}

void CheckSceneDocument(const Json& doc, const std::string& source) {
  CheckObject(doc, source, "the scene file",
              {"orvaneScene", "objects", "selection", "content", "file", "clips"});
  const Json& version = Required(doc, "orvaneScene", source);
  // The type test comes first: get on a string would throw nlohmann-json's type_error instead of
  // an InputError.
  if (!version.is_number_integer() || version.get<long long>() < kOldestSceneFormatVersion ||
      version.get<long long>() > kSceneFormatVersion) {
    Fail(source, "\"orvaneScene\" must be a format version from " +
                     std::to_string(kOldestSceneFormatVersion) + " to " +
                     std::to_string(kSceneFormatVersion) + ", not " + Shown(version));
  }
  const Json* objects = Member(doc, "objects");
  if (objects && !objects->is_array() && !IsHeld(*objects))
    Fail(source, "\"objects\" must be an array");
  if (Member(doc, "clips") && version.get<long long>() < 2) {
    Fail(source, "\"clips\" came with format version 2; this file says " + Shown(version));
  }
}

// Call it after ReadObject has filled object: the name goes into the messages, and weight rows are
// counted against mesh.points. With both pointers null it adds nothing.
void ReadMeshEnvelopes(const Json* envelope, const Json* envelopes, const std::string& source,
                       HeldArrays& held, ObjectRecord& object) {
  const std::string where = ObjectWhere(source, object.name);
  if (envelope && envelopes) Fail(where, "give either \"envelope\" or \"envelopes\", not both");
  if (envelope) {
    object.mesh.envelopes.push_back(ReadEnvelope(*envelope,
                                                 EnvelopeWhere(source, object.name, 0, 1),
                                                 "\"envelope\"", object.mesh.points.size(), held));
  }
  if (!envelopes) return;
  if (!envelopes->is_array()) {
    Fail(where, "\"envelopes\" must be an array of envelopes, in order of application");
  }
  for (size_t k = 0; k < envelopes->size(); ++k) {
    object.mesh.envelopes.push_back(
        ReadEnvelope((*envelopes)[k], EnvelopeWhere(source, object.name, k, envelopes->size()),
                     "the envelope", object.mesh.points.size(), held));
  }
}

std::vector<long> ReadPolygon(const Json& polygon, size_t points, const std::string& where,
                              const std::string& field) {
  if (!polygon.is_array() || polygon.size() < 3) {
    Fail(where, field + " must be an array of at least three point indices");
  }
  std::vector<long> indices;
  indices.reserve(polygon.size());
  for (const Json& i : polygon)
    indices.push_back(ReadIndex(i, points, where, field + " point index"));
  return indices;
}

Json HeldPlaceholder(size_t index) { return Json::binary({}, static_cast<std::uint64_t>(index)); }

// Parsing JSON text cannot yield a binary value, so nothing written in a file can be mistaken for
// a placeholder.
bool IsHeld(const Json& value) { return value.is_binary(); }

// The document is printed and parsed again so that both ways in share one reader and its messages.
// Lines and columns in those messages then refer to the printed text, which is a single line. dump
// throws nlohmann-json's type_error for a string that is not UTF-8.
SceneRecord ReadSceneJson(const Json& doc, const std::string& source) {
  return ReadSceneText(doc.dump(), source);
}

}  // namespace orvane::runner
