// Saving the host's scene as a scene file, in the order of the scene's tree
// (parents before children), chains with the exact lengths and global
// poses that reload them bit for bit.
#include <cmath>

#include "control/Host.h"
#include "tools/Files.h"
#include "tools/JsonRead.h"
#include "tools/PoseJson.h"
#include "tools/SceneFile.h"
#include "tools/SceneSelection.h"

namespace orvane::tools {

namespace {

std::string ParentName(const XSI::CRef& ref) { return host::FullName(host::Parent(ref)); }

// The name is the object's own, while the parent is given by its full name; the callers add the
// fields of their type to this entry.
Json Head(const XSI::CRef& ref, const char* type) {
  return Json{{"name", host::Name(ref)}, {"type", type}, {"parent", ParentName(ref)}};
}

// Needs a chain with at least one bone, because the normal and the first joint come from the front
// one. Bones and effector are folded into the root's entry, which is why SaveScene skips them when
// it meets them in the tree.
Json SaveChain(const XSI::CRef& root) {
  Json entry = Head(root, "chain");
  std::vector<XSI::CRef> bones = host::Bones(root);
  XSI::CRef effector = host::Effector(root);
  entry["dimension"] = host::Is3DChain(root) ? "3D" : "2D";
  // The bones' roll: where the first bone's Z axis points.
  Eigen::Vector3d normal = host::Global(bones.front()).linear().col(2);
  // Scaling can make the column longer or shorter than 1; a zero column has no direction and stays
  // as it is.
  if (normal.norm() > 0.0) normal.normalize();
  entry["normal"] = WriteVector3(normal);
  entry["ikMuted"] = host::IsMuted(root);
  Json joints = Json::array();
  // The first bone's origin comes before the tips, so n bones give n + 1 joints: two bones give
  // three.
  joints.push_back(WriteVector3(host::Global(bones.front()).translation()));
  for (const XSI::CRef& b : bones) joints.push_back(WriteVector3(host::BoneTip(b)));
  entry["joints"] = joints;
  entry["global"] = WritePose(host::Global(root));
  Json list = Json::array();
  for (const XSI::CRef& b : bones) {
    list.push_back(Json{{"name", host::Name(b)},
                        {"length", host::BoneLength(b)},
                        {"global", WritePose(host::Global(b))}});
  }
  entry["bones"] = list;
  entry["effector"] = Json{{"name", host::Name(effector)},
                           {"parent", ParentName(effector)},
                           {"global", WritePose(host::Global(effector))}};
  return entry;
}

Json SaveMesh(const XSI::CRef& mesh) {
  Json entry = Head(mesh, "mesh");
  entry["global"] = WritePose(host::Global(mesh));
  Json points = Json::array();
  for (const Eigen::Vector3d& p : host::Points(mesh)) points.push_back(WriteVector3(p));
  entry["points"] = points;
  entry["polygons"] = host::Polygons(mesh);
  std::vector<XSI::CRef> envelopes = host::Envelopes(mesh);
  if (envelopes.size() > 1) {
    throw InputError("cannot save " + host::FullName(mesh) + ": it has " +
                     std::to_string(envelopes.size()) + " envelopes, a scene file holds one");
  }
  if (envelopes.empty()) return entry;
  const XSI::CRef& envelope = envelopes.front();
  std::vector<XSI::CRef> deformers = host::Deformers(envelope);
  std::vector<double> weights = host::Weights(envelope);
  Json names = Json::array();
  for (const XSI::CRef& d : deformers) names.push_back(host::FullName(d));
  Json rows = Json::array();
  const size_t count = deformers.size();
  // The weights lie point by point, one per deformer: with 3 deformers and 12 weights there are 4
  // rows, and row 1 takes weights 3 to 5. Testing count first avoids a division by zero for an
  // envelope without deformers, which gets no rows.
  for (size_t p = 0; count && p < weights.size() / count; ++p) {
    rows.push_back(std::vector<double>(weights.begin() + static_cast<long>(p * count),
                                       weights.begin() + static_cast<long>((p + 1) * count)));
  }
  Json value{{"deformers", names}, {"weights", rows}};
  // Bind poses only when a deformer stands elsewhere now.
  bool atBind = true;
  for (size_t d = 0; d < count; ++d) {
    // The comparison is exact, without tolerance, since even the smallest difference would be lost
    // if the bind pose were left out.
    atBind = atBind && host::BindPose(envelope, d).matrix() == host::Global(deformers[d]).matrix();
  }
  if (!atBind) {
    Json bind = Json::array();
    // One displaced deformer is enough to write the poses of all of them, in the order of the
    // names.
    for (size_t d = 0; d < count; ++d) bind.push_back(WritePose(host::BindPose(envelope, d)));
    value["bind"] = bind;
  }
  // Tested apart from the deformers, so "meshBind" can stand without "bind".
  if (host::MeshBindPose(envelope).matrix() != host::Global(mesh).matrix()) {
    value["meshBind"] = WritePose(host::MeshBindPose(envelope));
  }
  entry["envelope"] = value;
  return entry;
}

// Throws when a number would not survive the trip through JSON.
void CheckFinite(const Json& value, const std::string& object) {
  // JSON has no form for NaN or infinity. Integers need no test, and the walk below reaches nested
  // values such as a single weight inside its row.
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    throw InputError("cannot save " + object + ": it holds a value that is not finite");
  }
  if (value.is_structured()) {
    for (const Json& v : value) CheckFinite(v, object);
  }
}

}  // namespace

Json SaveScene() {
  Json objects = Json::array();
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    const std::string type = host::TypeOf(ref);
    Json entry;
    if (type == "#model") {
      entry = Head(ref, "model");
      entry["global"] = WritePose(host::Global(ref));
    } else if (type == "null") {
      entry = Head(ref, "null");
      entry["global"] = WritePose(host::Global(ref));
    } else if (type == "polymsh") {
      entry = SaveMesh(ref);
    } else if (type == "root") {
      entry = SaveChain(ref);
    } else if (type == "bone" || type == "eff") {
      continue;  // saved with their chain
    } else {
      // The whole save fails here; leaving the object out would lose it and let its children name
      // a parent the file does not hold.
      throw InputError("cannot save " + host::FullName(ref) + ": objects of type \"" + type +
                       "\" have no place in a scene file");
    }
    // Checked one entry at a time so that the message can name the object.
    CheckFinite(entry, host::FullName(ref));
    objects.push_back(entry);
  }
  return Json{
      {"orvaneScene", kSceneFormatVersion}, {"objects", objects}, {"selection", WriteSelection()}};
}

}  // namespace orvane::tools
