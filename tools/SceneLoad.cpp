// Loading scene files into the stand-in host: every entry is read and
// checked first, then the objects are built parents first, then envelopes
// and the selection.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "control/Host.h"
#include "tools/ChainBuild.h"
#include "tools/Files.h"
#include "tools/JsonRead.h"
#include "tools/PoseJson.h"
#include "tools/SceneFile.h"
#include "tools/SceneSelection.h"

namespace orvane::tools {

namespace {

// As an entry's parent this name means the same as giving no parent; ReadEntry turns it into an
// empty string.
const char kSceneRoot[] = "Scene_Root";

// Where an object goes. Without given, Place leaves the object where the host built it; local then
// chooses between a pose relative to the parent and a global one.
struct Placement {
  bool given = false;
  bool local = false;
  host::Pose pose = host::Pose::Identity();
};

// A bone or the effector of a chain. An empty name means the file gave none, so the name is
// neither declared nor compared with the host's.
struct Element {
  std::string name;
  std::string where;
  Placement placement;
  std::optional<double> length;  // bones
  std::string parent;            // the effector: an element of its chain
};

// One object of the file. ReadEntry fills all but the last two fields, ResolveOrder adds those,
// and BuildEntry and BuildEnvelope then work from the result.
struct Entry {
  std::string where;
  std::string type;  // model, null, mesh, chain
  std::string name;
  std::string parent;  // a full name; empty for the scene root
  Placement placement;
  // chains
  ChainShape shape;
  // Holds one element per gap between joints, even when the file lists no bones.
  std::vector<Element> bones;
  Element effector;
  bool muted = false;
  // meshes
  std::vector<Eigen::Vector3d> points;
  std::vector<std::vector<long>> polygons;
  // Points into the document passed to LoadScene, which must therefore stay alive and unchanged
  // until the envelopes are built.
  const Json* envelope = nullptr;
  // filled when the order is resolved
  std::string prefix;  // "" or the model's full name and "."
  std::string fullName;
};

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

void CheckName(const std::string& name, const std::string& where) {
  if (name.empty()) Fail(where, "a name must not be empty");
  if (name == kSceneRoot) Fail(where, "\"Scene_Root\" is the scene root's name");
  // Goes through bytes, not characters. They are unsigned, so the parts of a UTF-8 sequence, all
  // 0x80 or above, pass the control character test.
  for (unsigned char c : name) {
    if (c == '.') Fail(where, "the name " + Quote(name) + " has a '.', which separates models");
    if (c < 0x20 || c == 0x7f) Fail(where, "the name " + Quote(name) + " has a control character");
  }
}

Placement ReadPlacement(const Json& object, const std::string& where) {
  Placement p;
  const Json* global = Member(object, "global");
  const Json* local = Member(object, "local");
  // Two poses could contradict each other, so the file has to choose. Giving neither is allowed
  // and leaves given false.
  if (global && local) Fail(where, "give either \"global\" or \"local\", not both");
  if (global || local) {
    p.given = true;
    p.local = local != nullptr;
    p.pose = ReadPose(global ? *global : *local, where, global ? "\"global\"" : "\"local\"");
  }
  return p;
}

// Shared by bones and the effector; bone picks the list of keys and the wording of the messages.
Element ReadElement(const Json& value, const std::string& where, bool bone) {
  if (bone) {
    CheckObject(value, where, "a bone", {"name", "length", "global", "local"});
  } else {
    CheckObject(value, where, "the effector", {"name", "parent", "global", "local"});
  }
  Element e;
  e.name = ReadString(Required(value, "name", where), where, "\"name\"");
  // The name joins the location before it is checked, so that a message about a bad name already
  // says which element it is.
  e.where = where + ", " + (bone ? "bone " : "effector ") + Quote(e.name);
  CheckName(e.name, e.where);
  e.placement = ReadPlacement(value, e.where);
  if (const Json* length = Member(value, "length")) {
    e.length = ReadNumber(*length, e.where, "\"length\"");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // lengths.
    if (!(*e.length > 0.0)) Fail(e.where, "zero-length bone: \"length\" must be above zero");
  }
  if (const Json* parent = Member(value, "parent"))
    e.parent = ReadString(*parent, e.where, "\"parent\"");
  return e;
}

// Fills the chain part of entry, whose name and placement must already be read. The joints come
// before the bones because their number decides how many bones there must be.
void ReadChain(const Json& value, Entry& entry) {
  const std::string& where = entry.where;
  if (const Json* d = Member(value, "dimension")) {
    std::string dimension = ReadString(*d, where, "\"dimension\"");
    if (dimension != "2D" && dimension != "3D")
      Fail(where, "\"dimension\" must be \"2D\" or \"3D\"");
    entry.shape.is3D = dimension == "3D";
  }
  if (const Json* n = Member(value, "normal")) {
    entry.shape.normal = ReadVector3(*n, where, "\"normal\"");
    // The negation also catches a NaN, for which a test for equality with zero would be false.
    if (!(entry.shape.normal.norm() > 0.0)) Fail(where, "\"normal\" must not be zero");
  }
  if (const Json* m = Member(value, "ikMuted")) entry.muted = ReadBool(*m, where, "\"ikMuted\"");
  entry.shape.joints = ReadVector3List(Required(value, "joints", where), where, "\"joints\"");
  const auto& joints = entry.shape.joints;
  if (joints.size() < 2) {
    Fail(where, "a chain needs at least two joints (the root and one bone's end), not " +
                    std::to_string(joints.size()));
  }
  // Compares neighbours, so a chain may come back to an earlier place. Joints (0,0,0), (1,0,0),
  // (1,0,0) fail with "joints 1 and 2", since a bone between them would have no direction.
  for (size_t i = 1; i < joints.size(); ++i) {
    if (!((joints[i] - joints[i - 1]).norm() > 0.0)) {
      Fail(where, "zero-length bone: joints " + std::to_string(i - 1) + " and " +
                      std::to_string(i) + " are at the same place");
    }
  }
  // Each bone spans two neighbouring joints, so 4 joints make 3 bones. The size check above keeps
  // this at 1 or more.
  const size_t boneCount = joints.size() - 1;
  if (const Json* bones = Member(value, "bones")) {
    if (!bones->is_array()) Fail(where, "\"bones\" must be an array");
    if (bones->size() != boneCount) {
      Fail(where, std::to_string(joints.size()) + " joints make " + std::to_string(boneCount) +
                      " bones, but \"bones\" lists " + std::to_string(bones->size()));
    }
    for (const Json& b : *bones) entry.bones.push_back(ReadElement(b, where, true));
  } else {
    // Unnamed, unplaced bones stand in, so later loops can index bones by position. Their messages
    // point at the chain itself.
    entry.bones.resize(boneCount);
    for (Element& b : entry.bones) b.where = where;
  }
  if (const Json* e = Member(value, "effector")) {
    entry.effector = ReadElement(*e, where, false);
  } else {
    entry.effector.where = where;
  }
  size_t withLength = 0;
  for (const Element& b : entry.bones) withLength += b.length ? 1 : 0;
  // With 3 bones, 0 or 3 lengths are accepted and 1 or 2 are refused.
  if (withLength != 0 && withLength != boneCount) {
    Fail(where, "give a \"length\" for every bone or for none");
  }
  if (withLength) {
    // Exact lengths come with saved poses: without them the chain's
    // elements would stand nowhere in particular.
    auto needPose = [](const Element& e, const Placement& p) {
      if (!p.given) Fail(e.where, "bones with a \"length\" need a pose for every chain element");
    };
    // The root has no Element of its own: its pose is the entry's placement. This one carries the
    // location for the message.
    Element rootElement;
    rootElement.where = where;
    needPose(rootElement, entry.placement);
    for (const Element& b : entry.bones) needPose(b, b.placement);
    needPose(entry.effector, entry.effector.placement);
    // Stays empty when no bone has a length; BuildChainEntry uses that to decide whether to
    // compare the joints with the poses.
    for (const Element& b : entry.bones) entry.shape.lengths.push_back(*b.length);
  }
  // The order is root, bones, effector, so a chain of 2 bones gives 4 names. Unnamed elements keep
  // their slot as an empty string.
  entry.shape.names.push_back(entry.name);
  for (const Element& b : entry.bones) entry.shape.names.push_back(b.name);
  entry.shape.names.push_back(entry.effector.name);
}

void ReadMesh(const Json& value, Entry& entry) {
  const std::string& where = entry.where;
  // Read before the polygons, whose indices are checked against the number of points.
  entry.points = ReadVector3List(Required(value, "points", where), where, "\"points\"");
  if (const Json* polygons = Member(value, "polygons")) {
    if (!polygons->is_array()) Fail(where, "\"polygons\" must be an array of point index arrays");
    for (size_t p = 0; p < polygons->size(); ++p) {
      const Json& polygon = (*polygons)[p];
      const std::string field = "polygon " + std::to_string(p);
      if (!polygon.is_array() || polygon.size() < 3) {
        Fail(where, field + " must be an array of at least three point indices");
      }
      std::vector<long> indices;
      for (const Json& i : polygon) {
        indices.push_back(ReadIndex(i, entry.points.size(), where, field + " point index"));
      }
      entry.polygons.push_back(indices);
    }
  }
  // Kept unread for now: its deformers are looked up in the host, where they do not exist until
  // the objects are built.
  entry.envelope = Member(value, "envelope");
}

Entry ReadEntry(const Json& value, size_t index, const std::string& source) {
  Entry entry;
  // Until the name is known the entry is identified by its index from 0; afterwards the name
  // replaces the index in messages.
  entry.where = source + ": object " + std::to_string(index);
  if (!value.is_object()) Fail(entry.where, "an object entry must be a JSON object");
  entry.name = ReadString(Required(value, "name", entry.where), entry.where, "\"name\"");
  entry.where = source + ": object " + Quote(entry.name);
  CheckName(entry.name, entry.where);
  entry.type = ReadString(Required(value, "type", entry.where), entry.where, "\"type\"");
  if (entry.type == "model" || entry.type == "null") {
    CheckObject(value, entry.where, "a " + entry.type,
                {"name", "type", "parent", "global", "local"});
  } else if (entry.type == "mesh") {
    CheckObject(value, entry.where, "a mesh",
                {"name", "type", "parent", "global", "local", "points", "polygons", "envelope"});
  } else if (entry.type == "chain") {
    CheckObject(value, entry.where, "a chain",
                {"name", "type", "parent", "global", "local", "dimension", "normal", "ikMuted",
                 "joints", "bones", "effector"});
  } else {
    Fail(entry.where,
         "unknown type " + Quote(entry.type) + " (known types: model, null, mesh, chain)");
  }
  if (const Json* parent = Member(value, "parent")) {
    entry.parent = ReadString(*parent, entry.where, "\"parent\"");
    if (entry.parent == kSceneRoot) entry.parent.clear();
  }
  entry.placement = ReadPlacement(value, entry.where);
  // Chain and mesh details come last because ReadChain uses the name and placement stored above.
  if (entry.type == "chain") ReadChain(value, entry);
  if (entry.type == "mesh") ReadMesh(value, entry);
  return entry;
}

// What a full name of the file stands for.
struct Declared {
  size_t entry = 0;
  bool isModel = false;
  std::string prefix;  // the namespace its own children's names go into, when a model
};

// Gives every entry its full name and returns the entries in an order where
// each parent comes before its children.
std::vector<size_t> ResolveOrder(std::vector<Entry>& entries,
                                 std::map<std::string, Declared>& declared) {
  std::vector<size_t> order;
  std::vector<bool> done(entries.size(), false);
  // Records a full name in the one map shared by objects, bones and effectors, so a null and a
  // bone with the same full name collide too. The entry's prefix must be set before the call, as
  // it is copied here for names that are not models.
  auto declare = [&](const std::string& fullName, size_t i, bool isModel,
                     const std::string& where) {
    if (declared.count(fullName)) {
      Fail(where, "the name " + Quote(fullName) + " is used twice (names are unique in a model)");
    }
    declared[fullName] = {i, isModel, isModel ? fullName + "." : entries[i].prefix};
  };
  // Each pass places the entries whose parent is already declared, until a pass places none. If
  // the file lists C under B, B under A, then A, the passes place A, B and C in turn, and a fourth
  // ends the loop.
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (done[i]) continue;
      Entry& e = entries[i];
      if (!e.parent.empty()) {
        auto it = declared.find(e.parent);
        if (it == declared.end()) continue;
        // A model opens a namespace and other parents pass on their own. Under model "Body", a
        // null "arm" becomes "Body.arm", and a child "hand" of that null becomes "Body.hand", not
        // "Body.arm.hand".
        e.prefix = it->second.isModel ? it->second.prefix : entries[it->second.entry].prefix;
      }
      e.fullName = e.prefix + e.name;
      declare(e.fullName, i, e.type == "model", e.where);
      if (e.type == "chain") {
        // Named bones and the effector are declared as well, so another entry can use one as its
        // parent.
        for (const Element& b : e.bones) {
          if (!b.name.empty()) declare(e.prefix + b.name, i, false, b.where);
        }
        if (!e.effector.name.empty())
          declare(e.prefix + e.effector.name, i, false, e.effector.where);
      }
      done[i] = true;
      order.push_back(i);
      progress = true;
    }
  }
  // Whatever is left has a parent that was not declared in any pass, so each way through this loop
  // body ends in Fail.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (done[i]) continue;
    const Entry& e = entries[i];
    // A parent named by an entry that could not be placed either: a loop.
    std::string last = e.parent.substr(e.parent.rfind('.') + 1);
    for (size_t j = 0; j < entries.size(); ++j) {
      if (!done[j] && entries[j].name == last) {
        Fail(e.where,
             "its parent " + Quote(e.parent) + " is among its own descendants (the parents loop)");
      }
    }
    std::string hint;
    // Looks for a declared name that ends in "." plus the parent, as when the model was left out:
    // "arm" suggests "Body.arm". The size test keeps the subtraction from wrapping below zero.
    // With several matches the last in map order is shown.
    for (const auto& [name, d] : declared) {
      if (name.size() > e.parent.size() &&
          name.compare(name.size() - e.parent.size() - 1, std::string::npos, "." + e.parent) == 0) {
        hint = " (did you mean " + Quote(name) + "?)";
      }
    }
    Fail(e.where, "the parent " + Quote(e.parent) + " does not exist" + hint);
  }
  return order;
}

void Place(const XSI::CRef& ref, const Placement& placement) {
  if (!placement.given) return;
  if (placement.local) {
    host::PutLocal(ref, placement.pose);
  } else {
    host::PutGlobal(ref, placement.pose);
  }
}

// Parents, deformers and meshes are later found by full name, so an object that ended up with a
// different name has to stop the load here.
void CheckNamed(const XSI::CRef& ref, const std::string& expected, const std::string& where) {
  std::string got = host::FullName(ref);
  if (got != expected) {
    Fail(where, "the host named it " + Quote(got) + " instead of " + Quote(expected));
  }
}

XSI::CRef FindObject(const std::string& fullName) {
  return fullName.empty() ? host::SceneRoot() : host::Find(fullName);
}

// Builds the chain, then settles the effector's parent, then the poses, and compares joints last,
// because each step depends on the one before.
void BuildChainEntry(const Entry& e, const XSI::CRef& parent) {
  XSI::CRef root = BuildChain(parent, e.shape);
  std::vector<XSI::CRef> bones = host::Bones(root);
  XSI::CRef effector = host::Effector(root);
  CheckNamed(root, e.fullName, e.where);
  for (size_t k = 0; k < bones.size(); ++k) {
    if (!e.bones[k].name.empty())
      CheckNamed(bones[k], e.prefix + e.bones[k].name, e.bones[k].where);
  }
  if (!e.effector.name.empty()) CheckNamed(effector, e.prefix + e.effector.name, e.effector.where);

  // The file gives a full name here, such as "Body.bone2", and it is looked up in the host after
  // the chain exists. Anything but this chain's root or one of its bones is refused.
  if (!e.effector.parent.empty()) {
    XSI::CRef under = host::Find(e.effector.parent);
    bool inChain = under == root;
    for (const XSI::CRef& b : bones) inChain = inChain || under == b;
    if (!inChain) {
      Fail(e.effector.where, "its parent " + Quote(e.effector.parent) +
                                 " must be the root or a bone of its own chain");
    }
    // Moved before the poses are set, since a local pose depends on which parent the effector has.
    if (!(host::Parent(effector) == under)) {
      XSI::CRefArray moved;
      moved.Add(effector);
      if (!XSI::X3DObject(under).AddChild(moved).Succeeded()) {
        Fail(e.effector.where, "the host refused to put it under " + Quote(e.effector.parent));
      }
    }
  }
  // Parents first: the root, each bone under the one before, the effector.
  Place(root, e.placement);
  for (size_t k = 0; k < bones.size(); ++k) Place(bones[k], e.bones[k].placement);
  Place(effector, e.effector.placement);

  // Lengths are present just when the file also gave a pose for the root, each bone and the
  // effector.
  if (!e.shape.lengths.empty()) {
    // Saved joints say where the posed bones start and end.
    auto check = [&](size_t j, const Eigen::Vector3d& at, const std::string& what) {
      const Eigen::Vector3d& joint = e.shape.joints[j];
      // The tolerance grows with the distance from the origin: a joint 9 units away may be off by
      // 1e-8. The negated test makes a NaN fail.
      if (!((joint - at).norm() <= 1e-9 * (1.0 + joint.norm()))) {
        Fail(e.where, "joint " + std::to_string(j) + " does not match the saved poses: " + what +
                          " (remove the lengths and poses to build the chain through its joints)");
      }
    };
    check(0, host::Global(bones[0]).translation(), "the first bone starts elsewhere");
    for (size_t k = 0; k < bones.size(); ++k) {
      // Bone k ends at joint k + 1, so with the start checked above, each joint is compared once.
      check(k + 1, host::BoneTip(bones[k]), "bone " + Quote(e.bones[k].name) + " ends elsewhere");
    }
  }
  if (e.muted) host::SetMuted(root, true);
}

// Must run in the order ResolveOrder returned, because the parent is looked up in the host and has
// to be built already.
void BuildEntry(const Entry& e) {
  XSI::CRef parent = FindObject(e.parent);
  if (!host::Exists(parent)) Fail(e.where, "the parent " + Quote(e.parent) + " does not exist");
  if (e.type == "chain") {
    BuildChainEntry(e, parent);
    return;
  }
  XSI::CRef ref;
  if (e.type == "model") {
    ref = host::AddModel(parent, e.name);
  } else if (e.type == "null") {
    // The null starts at its parent's global pose, and the mesh below does the same, so an entry
    // without a pose stands where its parent does.
    ref = host::AddNull(parent, e.name, host::Global(parent));
  } else {
    ref = host::AddPolygonMesh(parent, e.name, e.points, e.polygons, host::Global(parent));
  }
  CheckNamed(ref, e.fullName, e.where);
  Place(ref, e.placement);
}

// Runs after the objects are built and placed: a deformer may come from any entry, and a bind pose
// that is not given is taken from where the object now stands.
void BuildEnvelope(const Entry& e, const std::map<std::string, Declared>& declared) {
  const Json& value = *e.envelope;
  const std::string where = e.where + ", envelope";
  CheckObject(value, e.where, "\"envelope\"", {"deformers", "weights", "bind", "meshBind"});
  const Json& names = Required(value, "deformers", where);
  if (!names.is_array() || names.empty())
    Fail(where, "\"deformers\" must be a non-empty array of full names");
  std::vector<XSI::CRef> deformers;
  std::vector<std::string> seen;
  for (const Json& n : names) {
    std::string name = ReadString(n, where, "a deformer");
    // The weight columns follow this list, so a repeated name would give one deformer two columns.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      Fail(where, "the deformer " + Quote(name) + " is listed twice");
    }
    seen.push_back(name);
    XSI::CRef d = host::Find(name);
    if (!host::Exists(d)) {
      std::string hint;
      for (const auto& [full, unused] : declared) {
        // The same suffix search as for a missing parent, here over names that include bones and
        // effectors.
        if (full.size() > name.size() &&
            full.compare(full.size() - name.size() - 1, std::string::npos, "." + name) == 0) {
          hint = " (did you mean " + Quote(full) + "?)";
        }
      }
      Fail(where, "unknown deformer " + Quote(name) + ": no object has that full name" + hint);
    }
    deformers.push_back(d);
  }
  const Json& rows = Required(value, "weights", where);
  if (!rows.is_array()) Fail(where, "\"weights\" must be an array with one row per point");
  if (rows.size() != e.points.size()) {
    Fail(where, "\"weights\" has " + std::to_string(rows.size()) + " rows, but the mesh has " +
                    std::to_string(e.points.size()) + " points");
  }
  std::vector<double> weights;
  // One flat array, row after row. With 2 deformers, the weight of point 3 for deformer 1 is at
  // 3*2+1 = 7.
  weights.reserve(rows.size() * deformers.size());
  for (size_t p = 0; p < rows.size(); ++p) {
    const Json& row = rows[p];
    const std::string field = "weight row " + std::to_string(p);
    if (!row.is_array() || row.size() != deformers.size()) {
      Fail(where, field + " must have " + std::to_string(deformers.size()) +
                      " values, one per deformer, not " + row.dump());
    }
    for (const Json& w : row) weights.push_back(ReadNumber(w, where, field));
  }
  // Holds one pose per deformer in the order of the list, either read from the file or taken from
  // the current global poses.
  std::vector<host::Pose> bind;
  if (const Json* poses = Member(value, "bind")) {
    if (!poses->is_array() || poses->size() != deformers.size()) {
      Fail(where, "\"bind\" must have one pose per deformer");
    }
    for (size_t d = 0; d < poses->size(); ++d) {
      bind.push_back(ReadPose((*poses)[d], where, "bind pose " + std::to_string(d)));
    }
  } else {
    for (const XSI::CRef& d : deformers) bind.push_back(host::Global(d));
  }
  XSI::CRef mesh = host::Find(e.fullName);
  host::Pose meshBind = host::Global(mesh);
  if (const Json* pose = Member(value, "meshBind"))
    meshBind = ReadPose(*pose, where, "\"meshBind\"");
  XSI::CRef envelope = host::ApplyEnvelope(mesh, deformers, weights);
  // Weights and bind poses are matched to deformers by position, so a list in another order would
  // attach them to the wrong objects.
  if (host::Deformers(envelope) != deformers) Fail(where, "the host changed the deformer list");
  host::SetBindPoses(envelope, meshBind, bind);
}

}  // namespace

// Replaces the host's scene. The reset comes before the checks and nothing here restores the old
// scene, so after an InputError the host holds just what was built up to that point.
void LoadScene(const Json& doc, const std::string& source) {
  host::ResetScene();
  CheckObject(doc, source, "the scene file", {"orvaneScene", "objects", "selection"});
  const Json& version = Required(doc, "orvaneScene", source);
  // The type is tested first, so that get is not called on a string or null. A number written with
  // a decimal point is refused, even if its value is equal.
  if (!version.is_number_integer() || version.get<long long>() != kSceneFormatVersion) {
    Fail(source, "\"orvaneScene\" must be " + std::to_string(kSceneFormatVersion) +
                     " (the format version), not " + version.dump());
  }
  std::vector<Entry> entries;
  if (const Json* objects = Member(doc, "objects")) {
    if (!objects->is_array()) Fail(source, "\"objects\" must be an array");
    for (size_t i = 0; i < objects->size(); ++i)
      entries.push_back(ReadEntry((*objects)[i], i, source));
  }
  std::map<std::string, Declared> declared;
  std::vector<size_t> order = ResolveOrder(entries, declared);
  for (size_t i : order) {
    // Host errors do not say which entry caused them; they are rethrown as InputError with the
    // entry's location in front.
    try {
      BuildEntry(entries[i]);
    } catch (const host::Error& error) {
      Fail(entries[i].where, error.what());
    }
  }
  // File order is enough here, since by now the objects an envelope can refer to exist.
  for (const Entry& e : entries) {
    if (!e.envelope) continue;
    try {
      BuildEnvelope(e, declared);
    } catch (const host::Error& error) {
      Fail(e.where, error.what());
    }
  }
  if (const Json* selection = Member(doc, "selection")) ReadSelection(*selection, source);
  // Cleared at the end so that nothing the load itself added to the log or the journal stays
  // behind. A load that throws does not get this far.
  host::ClearLog();
  host::ClearJournal();
}

}  // namespace orvane::tools
