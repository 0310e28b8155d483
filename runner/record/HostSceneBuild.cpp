// Building the host's scene from a record: objects parents first, then
// envelopes, the pose after binding and the selection.
#include "runner/record/HostSceneBuild.h"

#include <algorithm>
#include <cmath>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/ClipWhere.h"
#include "runner/record/EnvelopeBudget.h"
#include "runner/record/SceneChains.h"
#include "runner/record/SceneNames.h"
#include "runner/record/SceneSelection.h"

namespace orvane::runner {

namespace {

// Without a given pose the element stays where the host made it. A local pose is read against the
// parent's, so callers place parents first.
void Place(const XSI::CRef& ref, const Placement& placement) {
  if (!placement.given) return;
  if (placement.local) {
    host::PutLocal(ref, placement.pose);
  } else {
    host::PutGlobal(ref, placement.pose);
  }
}

// Later steps look objects up by the full name that ResolveNames worked out. If the host chose
// another name, those lookups would miss the object or hit a different one, so the build stops
// here.
void CheckNamed(const XSI::CRef& ref, const std::string& expected, const std::string& where) {
  std::string got = host::FullName(ref);
  if (got != expected) {
    Fail(where, "the host named it " + Quote(got) + " instead of " + Quote(expected));
  }
}

// Names go in the order root, bones, effector, so a chain of two bones gives four. A bone without
// a length adds nothing to lengths; when that list stays empty, BuildChainObject skips its
// comparison of joints with poses.
ChainShape ShapeOf(const ObjectRecord& object) {
  const ChainRecord& chain = object.chain;
  ChainShape shape;
  shape.is3D = chain.is3D;
  shape.normal = chain.normal;
  shape.joints = chain.joints;
  shape.names.push_back(object.name);
  for (const ElementRecord& b : chain.bones) {
    shape.names.push_back(b.name);
    if (b.length) shape.lengths.push_back(*b.length);
  }
  shape.names.push_back(chain.effector.name);
  return shape;
}

// Makes the chain in one call, then corrects it in steps: names are checked, the effector goes
// under its recorded parent, the poses are put, and the joints are compared with the result. The
// elements' poses come last because they depend on that parenting. chain.bones is indexed by the
// host's bone list, so both must hold the same bones in the same order.
void BuildChainObject(const ObjectRecord& object, const std::string& fullName,
                      const std::string& prefix, const std::string& where,
                      const XSI::CRef& parent) {
  const ChainRecord& chain = object.chain;
  const ChainShape shape = ShapeOf(object);
  XSI::CRef root = BuildChain(parent, shape);
  std::vector<XSI::CRef> bones = host::Bones(root);
  XSI::CRef effector = host::Effector(root);
  const std::string effectorWhere = ElementWhere(where, false, chain.effector.name);
  CheckNamed(root, fullName, where);
  for (size_t k = 0; k < bones.size(); ++k) {
    const std::string& name = chain.bones[k].name;
    // A bone without a name in the record may keep whatever name the host gave it.
    if (!name.empty()) CheckNamed(bones[k], prefix + name, ElementWhere(where, true, name));
  }
  if (!chain.effector.name.empty())
    CheckNamed(effector, prefix + chain.effector.name, effectorWhere);

  const std::string& effectorParent = chain.effector.parent;
  if (!effectorParent.empty()) {
    XSI::CRef under = host::Find(effectorParent);
    bool inChain = under == root;
    for (const XSI::CRef& b : bones) inChain = inChain || under == b;
    if (!inChain) {
      Fail(effectorWhere,
           "its parent " + Quote(effectorParent) + " must be the root or a bone of its own chain");
    }
    // The move comes before any placement, since a local pose for the effector is meant against
    // its final parent. An effector already in the right place is not touched.
    if (!(host::Parent(effector) == under)) {
      XSI::CRefArray moved;
      moved.Add(effector);
      if (!XSI::X3DObject(under).AddChild(moved).Succeeded()) {
        Fail(effectorWhere, "the host refused to put it under " + Quote(effectorParent));
      }
    }
  }
  // Parents first: the root, each bone under the one before, the effector.
  Place(root, object.placement);
  for (size_t k = 0; k < bones.size(); ++k) Place(bones[k], chain.bones[k].placement);
  Place(effector, chain.effector.placement);

  if (!shape.lengths.empty()) {
    // Saved joints say where the posed bones start and end.
    auto check = [&](size_t j, const Eigen::Vector3d& at, const std::string& what) {
      const Eigen::Vector3d& joint = chain.joints[j];
      // The tolerance grows with the distance from the origin: about 2e-9 for a joint 1 unit away
      // and about 1e-6 at 1000 units. Written as a negated <=, the test also fails when a
      // coordinate is NaN, which a plain > would let through.
      if (!((joint - at).norm() <= 1e-9 * (1.0 + joint.norm()))) {
        Fail(where, "joint " + std::to_string(j) + " does not match the saved poses: " + what +
                        " (remove the lengths and poses to build the chain through its joints)");
      }
    };
    check(0, host::Global(bones[0]).translation(), "the first bone starts elsewhere");
    for (size_t k = 0; k < bones.size(); ++k) {
      // Bone k ends at joint k + 1, so joints needs one entry more than there are bones: three
      // bones are compared with joints 0 to 3.
      check(k + 1, host::BoneTip(bones[k]),
            "bone " + Quote(chain.bones[k].name) + " ends elsewhere");
    }
  }
  if (chain.ikMuted) host::SetMuted(root, true);
}

// The parent is looked up in the host by full name, so it must have been built already;
// BuildHostScene's order sees to that. Chains return early because BuildChainObject checks their
// names and places their elements itself, while the other kinds share the last two lines.
void BuildObject(const ObjectRecord& object, const std::string& fullName, const std::string& prefix,
                 const std::string& where) {
  XSI::CRef parent = object.parent.empty() ? host::SceneRoot() : host::Find(object.parent);
  if (!host::Exists(parent)) Fail(where, "the parent " + Quote(object.parent) + " does not exist");
  XSI::CRef ref;
  switch (object.kind) {
    case ObjectKind::kChain:
      BuildChainObject(object, fullName, prefix, where, parent);
      return;
    case ObjectKind::kModel:
      ref = host::AddModel(parent, object.name);
      break;
    case ObjectKind::kNull:
      ref = host::AddNull(parent, object.name, host::Global(parent));
      break;
    case ObjectKind::kMesh:
      ref = host::AddPolygonMesh(parent, object.name, object.mesh.points, object.mesh.polygons,
                                 host::Global(parent));
      break;
  }
  CheckNamed(ref, fullName, where);
  Place(ref, object.placement);
}

// Values the host made from the file's (a product of poses down a deep
// hierarchy, a bone's length) can overflow although every number of the
// file is in range: each element's poses and bone length must be finite.
void CheckDerived(const XSI::CRef& ref, const std::string& where) {
  // One pose can be finite where the other is not: two nested scales of 1e200 are each in range,
  // but their global product of 1e400 is past what a double holds.
  if (!Finite(host::Global(ref)) || !Finite(host::Local(ref))) {
    Fail(where, "its pose, as made from the poses above it, is not finite");
  }
}

void CheckDerivedChain(const ObjectRecord& object, const XSI::CRef& root,
                       const std::string& where) {
  CheckDerived(root, where);
  std::vector<XSI::CRef> bones = host::Bones(root);
  for (size_t k = 0; k < bones.size(); ++k) {
    const std::string at = ElementWhere(where, true, object.chain.bones[k].name);
    CheckDerived(bones[k], at);
    const double length = host::BoneLength(bones[k]);
    if (!std::isfinite(length) || !(length > 0.0)) {
      Fail(at, "its length, as the host made it, is not a finite length above zero");
    }
  }
  CheckDerived(host::Effector(root), ElementWhere(where, false, object.chain.effector.name));
}

void BuildEnvelope(const EnvelopeRecord& record, const XSI::CRef& mesh, const std::string& where,
                   const SceneNames& names) {
  std::vector<XSI::CRef> deformers;
  // All deformers are found before the envelope is applied, so an unknown name fails while this
  // envelope has not yet touched the mesh.
  for (const std::string& name : record.deformers) {
    XSI::CRef d = host::Find(name);
    if (!host::Exists(d)) {
      Fail(where, "unknown deformer " + Quote(name) + ": no object has that full name" +
                      DidYouMean(name, names.declared));
    }
    deformers.push_back(d);
  }
  std::vector<host::Pose> bind = record.bind;
  // Without recorded bind poses the deformers' present global poses serve as such. That holds only
  // as long as nothing has been moved to its pose after binding, which is why PoseAfterBinding
  // runs after the last envelope.
  if (bind.empty()) {
    for (const XSI::CRef& d : deformers) bind.push_back(host::Global(d));
  }
  host::Pose meshBind = record.meshBind ? *record.meshBind : host::Global(mesh);
  XSI::CRef envelope = host::ApplyEnvelope(mesh, deformers, record.weights);
  // Bind poses, like weights, are matched to deformers by position, so the host's list must be the
  // same in order as well as in content.
  if (host::Deformers(envelope) != deformers) Fail(where, "the host changed the deformer list");
  host::SetBindPoses(envelope, meshBind, bind);
  for (const Eigen::Vector3d& p : host::DeformedPoints(mesh)) {
    if (!p.allFinite()) Fail(where, "the weights and poses deform a point to a non-finite place");
  }
}

// Puts every object and chain element that has a bindToPose at that motion
// times its global pose after binding. All poses are read before any is
// put, and they are put parents first, so that each lands where asked.
void PoseAfterBinding(const SceneRecord& record, const SceneNames& names) {
  std::vector<std::pair<XSI::CRef, host::Pose>> poses;
  auto take = [&](const XSI::CRef& ref, const std::optional<PoseValue>& motion) {
    // Reading while putting would apply a parent's motion twice. Say parent and child both move by
    // +1 along x and the child is bound at x = 2: read now, it goes to 3; read after its parent
    // had moved, it would be at 3 already and go to 4.
    if (motion) poses.emplace_back(ref, *motion * host::Global(ref));
  };
  // names.order gives parents before children, and within a chain the root, bones and effector are
  // taken in that order; the loop that puts the poses follows the same sequence.
  for (size_t i : names.order) {
    const ObjectRecord& object = record.objects[i];
    const XSI::CRef ref = host::Find(names.fullName[i]);
    take(ref, object.bindToPose);
    if (object.kind != ObjectKind::kChain) continue;
    const std::vector<XSI::CRef> bones = host::Bones(ref);
    for (size_t k = 0; k < bones.size(); ++k) take(bones[k], object.chain.bones[k].bindToPose);
    take(host::Effector(ref), object.chain.effector.bindToPose);
  }
  for (const auto& [ref, pose] : poses) host::PutGlobal(ref, pose);
}

// Every object's full name, sorted.
std::vector<std::string> SceneFullNames() {
  std::vector<std::string> names;
  for (const XSI::CRef& ref : host::Descendants(host::SceneRoot())) {
    names.push_back(host::FullName(ref));
  }
  // CheckClipTargets bisects this list, so it must be sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void BuildHostScene(const SceneRecord& record, const std::string& source) {
  // The host's copies of the weights are weighed before it makes them.
  CheckSceneEnvelopeBudget(record, source);
  const SceneNames names = ResolveNames(record, source);
  // Both checks above need only the record and come before the reset, so when either fails the
  // host still has its former scene.
  host::ResetScene();
  for (size_t i : names.order) {
    const ObjectRecord& object = record.objects[i];
    const std::string where = ObjectWhere(source, object.name);
    // Host errors do not say which object of the record was being built, so they are turned into
    // input errors here, where its name is at hand.
    try {
      BuildObject(object, names.fullName[i], names.prefix[i], where);
      const XSI::CRef ref = host::Find(names.fullName[i]);
      if (object.kind == ObjectKind::kChain) {
        CheckDerivedChain(object, ref, where);
      } else {
        CheckDerived(ref, where);
      }
    } catch (const host::Error& error) {
      Fail(where, error.what());
    }
  }
  // Envelopes wait for a second pass because a mesh may name deformers that are built after it.
  for (size_t i = 0; i < record.objects.size(); ++i) {
    const ObjectRecord& object = record.objects[i];
    const std::string where = ObjectWhere(source, object.name);
    const std::vector<EnvelopeRecord>& envelopes = object.mesh.envelopes;
    for (size_t k = 0; k < envelopes.size(); ++k) {
      try {
        BuildEnvelope(envelopes[k], host::Find(names.fullName[i]),
                      EnvelopeWhere(source, object.name, k, envelopes.size()), names);
      } catch (const host::Error& error) {
        Fail(where, error.what());
      }
    }
  }
  try {
    PoseAfterBinding(record, names);
  } catch (const host::Error& error) {
    Fail(source, error.what());
  }
  // The names come from the finished scene, so elements named by the host count as targets too.
  // Clips are only checked here, not put into the host.
  CheckClipTargets(record.clips, SceneFullNames(), source);
  BuildSelection(record.selection, source);
  host::ClearLog();
  host::ClearJournal();
}

}  // namespace orvane::runner
