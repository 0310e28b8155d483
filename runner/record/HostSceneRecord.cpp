/*
 * Reads the host's scene back into a record, one entry for each model, null, mesh and chain; bones
 * and effectors go into their chain's entry. Poses are taken as global ones, as they stand now,
 * and the binding is kept apart in the envelopes, so no bindToPose is written. Each entry is
 * checked for non-finite numbers before the walk goes on, and the selection is read last. An
 * object of any other type ends the save with an error.
 */
#include "runner/record/HostSceneRecord.h"

#include <cmath>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/record/HostTypes.h"
#include "runner/record/SceneSelection.h"

namespace orvane::runner {

namespace {

Placement GlobalOf(const XSI::CRef& ref) {
  Placement placement;
  placement.given = true;
  placement.pose = host::Global(ref);
  return placement;
}

// An empty name stands for the scene root, which is how BuildObject reads it back.
std::string ParentName(const XSI::CRef& ref) {
  XSI::CRef parent = host::Parent(ref);
  return parent == host::SceneRoot() ? std::string() : host::FullName(parent);
}

ObjectRecord Head(const XSI::CRef& ref, ObjectKind kind) {
  ObjectRecord object;
  object.kind = kind;
  object.name = host::Name(ref);
  object.parent = ParentName(ref);
  object.placement = GlobalOf(ref);
  if (host::Parent(ref) != host::SceneRoot()) object.toParent = host::Local(ref);
  return object;
}

// Every bone is recorded with its length, so when the record is built again BuildChainObject
// compares the joints with the poses. Both are read from the same host state here and must stay in
// step.
ObjectRecord RecordChain(const XSI::CRef& root) {
  ObjectRecord object = Head(root, ObjectKind::kChain);
  ChainRecord& chain = object.chain;
  std::vector<XSI::CRef> bones = host::Bones(root);
  XSI::CRef effector = host::Effector(root);
  chain.is3D = host::Is3DChain(root);
  // The bones' roll: where the first bone's Z axis points.
  chain.normal = host::Global(bones.front()).linear().col(2);
  // The column carries the bone's scale, so it is brought to unit length: (0, 0, 2) becomes (0, 0,
  // 1). A zero column has no direction and stays as it is; one with NaN fails the comparison too
  // and is left for AllFinite to catch.
  if (chain.normal.norm() > 0.0) chain.normal.normalize();
  chain.ikMuted = host::IsMuted(root);
  chain.joints.push_back(host::Global(bones.front()).translation());
  // One start and then a tip per bone: three bones give four joints, the count BuildChainObject
  // indexes.
  for (const XSI::CRef& b : bones) chain.joints.push_back(host::BoneTip(b));
  for (const XSI::CRef& b : bones) {
    chain.bones.push_back(
        {host::Name(b), GlobalOf(b), host::BoneLength(b), std::string(), std::nullopt});
  }
  // The effector has no length, but it does keep its parent's full name, since it may hang under
  // the root or any bone of the chain.
  chain.effector = {host::Name(effector), GlobalOf(effector), std::nullopt,
                    host::FullName(host::Parent(effector)), std::nullopt};
  return object;
}

EnvelopeRecord RecordEnvelope(const XSI::CRef& envelope, const XSI::CRef& mesh) {
  EnvelopeRecord record;
  std::vector<XSI::CRef> deformers = host::Deformers(envelope);
  for (const XSI::CRef& d : deformers) record.deformers.push_back(host::FullName(d));
  record.weights = host::Weights(envelope);
  // Bind poses only where they differ from the poses the builder would
  // take for them.
  bool atBind = true;
  for (size_t d = 0; d < deformers.size(); ++d) {
    atBind = atBind && host::BindPose(envelope, d).matrix() == host::Global(deformers[d]).matrix();
  }
  // The list is all or nothing, because the builder matches it to the deformers by position and
  // takes current poses only when it is empty. One deformer away from its bind pose is therefore
  // enough to record them all. The comparison is exact, so even a rounding difference is kept.
  if (!atBind) {
    for (size_t d = 0; d < deformers.size(); ++d)
      record.bind.push_back(host::BindPose(envelope, d));
  }
  if (host::MeshBindPose(envelope).matrix() != host::Global(mesh).matrix()) {
    record.meshBind = host::MeshBindPose(envelope);
  }
  return record;
}

ObjectRecord RecordMesh(const XSI::CRef& mesh) {
  ObjectRecord object = Head(mesh, ObjectKind::kMesh);
  object.mesh.points = host::Points(mesh);
  object.mesh.polygons = host::Polygons(mesh);
  for (const XSI::CRef& envelope : host::Envelopes(mesh)) {
    object.mesh.envelopes.push_back(RecordEnvelope(envelope, mesh));
  }
  return object;
}

bool AllFinite(const std::vector<Eigen::Vector3d>& points) {
  for (const Eigen::Vector3d& p : points) {
    if (!p.allFinite()) return false;
  }
  return true;
}

// Whether every number of object can be written to a file.
bool AllFinite(const ObjectRecord& object) {
  bool finite = Finite(object.placement.pose);
  const ChainRecord& chain = object.chain;
  finite = finite && chain.normal.allFinite() && AllFinite(chain.joints);
  for (const ElementRecord& e : chain.bones) {
    finite = finite && Finite(e.placement.pose) && (!e.length || std::isfinite(*e.length));
  }
  finite = finite && Finite(chain.effector.placement.pose) && AllFinite(object.mesh.points);
  for (const EnvelopeRecord& envelope : object.mesh.envelopes) {
    for (double w : envelope.weights) finite = finite && std::isfinite(w);
    for (const PoseValue& pose : envelope.bind) finite = finite && Finite(pose);
    finite = finite && (!envelope.meshBind || Finite(*envelope.meshBind));
  }
  return finite;
}

}  // namespace

SceneRecord RecordHostScene() {
  SceneRecord record;
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    const std::string type = host::TypeOf(ref);
    if (type == kModelType) {
      record.objects.push_back(Head(ref, ObjectKind::kModel));
    } else if (type == kNullType) {
      record.objects.push_back(Head(ref, ObjectKind::kNull));
    } else if (type == kMeshType) {
      record.objects.push_back(RecordMesh(ref));
    } else if (type == kChainRootType) {
      record.objects.push_back(RecordChain(ref));
    } else if (type == kBoneType || type == kEffectorType) {
      // This also skips the check below, which reads the last record pushed and would look at some
      // earlier object here.
      continue;  // recorded with their chain
    } else {
      throw InputError("cannot save " + host::FullName(ref) + ": objects of type \"" + type +
                       "\" have no place in a scene file");
    }
    if (!AllFinite(record.objects.back())) {
      throw InputError("cannot save " + host::FullName(ref) +
                       ": it holds a value that is not finite");
    }
  }
  record.selection = RecordSelection();
  return record;
}

}  // namespace orvane::runner
