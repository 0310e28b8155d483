#include "runner/formats/json/SceneJsonWrite.h"

#include "runner/common/InputError.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/PoseJson.h"
#include "runner/formats/json/SceneJsonRead.h"
#include "runner/record/NameCheck.h"

namespace orvane::runner {

namespace {

void WritePlacement(const Placement& placement, Json& object) {
  if (placement.given) object[placement.local ? "local" : "global"] = WritePose(placement.pose);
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

Json WriteEnvelope(const EnvelopeRecord& envelope) {
  Json rows = Json::array();
  const size_t count = envelope.deformers.size();
  for (size_t p = 0; count && p < envelope.weights.size() / count; ++p) {
    rows.push_back(
        std::vector<double>(envelope.weights.begin() + static_cast<long>(p * count),
                            envelope.weights.begin() + static_cast<long>((p + 1) * count)));
  }
  Json value{{"deformers", envelope.deformers}, {"weights", rows}};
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

Json WriteObject(const SceneRecord& record, size_t index) {
  const ObjectRecord& object = record.objects[index];
  Json entry{{"name", object.name},
             {"type", kTypeNames[static_cast<int>(object.kind)]},
             {"parent", object.parent.empty() ? std::string(kSceneRootName) : object.parent}};
  if (object.kind == ObjectKind::kChain) {
    WriteChain(object.chain, object.placement, entry);
    return entry;
  }
  WritePlacement(object.placement, entry);
  if (object.kind != ObjectKind::kMesh) return entry;
  const MeshRecord& mesh = object.mesh;
  entry["points"] = WriteVector3List(mesh.points);
  entry["polygons"] = mesh.polygons;
  // One envelope is written as "envelope", as files always had it; several
  // as "envelopes", in order of application.
  if (mesh.envelopes.size() == 1) entry["envelope"] = WriteEnvelope(mesh.envelopes.front());
  if (mesh.envelopes.size() > 1) {
    Json envelopes = Json::array();
    for (const EnvelopeRecord& envelope : mesh.envelopes)
      envelopes.push_back(WriteEnvelope(envelope));
    entry["envelopes"] = envelopes;
  }
  return entry;
}

Json WriteSelection(const SelectionRecord& selection) {
  Json items = Json::array();
  for (const SelectionItemRecord& item : selection.items) {
    Json entry{{"name", item.name}};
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

Json WriteSceneJson(const SceneRecord& record) {
  if (PosedAfterBinding(record)) throw InputError(kUnbuiltPose);
  Json objects = Json::array();
  for (size_t i = 0; i < record.objects.size(); ++i) objects.push_back(WriteObject(record, i));
  return Json{{"orvaneScene", kSceneFormatVersion},
              {"objects", objects},
              {"selection", WriteSelection(record.selection)}};
}

}  // namespace orvane::runner
