// Chain creation: roots, bones, effectors, joints and "Kinematic Chain".
#include "Scene.h"

namespace host::detail {

namespace {

// A bone's frame: origin at start, X along the bone, Z towards normal. It is
// built in the parent's space with unit local scale, and its length is
// measured in its own units, so that the tip lands exactly on end whatever
// the parent's scale.
void PlaceBone(Scene& scene, Object& bone, Id parent, const Eigen::Vector3d& start,
               const Eigen::Vector3d& end, const Eigen::Vector3d& normal) {
  const Affine& parentGlobal = scene.Global(parent);
  Affine parentInverse = parentGlobal.inverse(Eigen::Affine);
  Eigen::Vector3d v = parentInverse.linear() * (end - start);
  double length = v.norm();
  Eigen::Vector3d x = v / length;
  Eigen::Vector3d n = parentInverse.linear() * normal;
  Eigen::Vector3d z = n - n.dot(x) * x;
  const Eigen::Vector3d fallbacks[] = {Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(),
                                       Eigen::Vector3d::UnitX()};
  for (const Eigen::Vector3d& f : fallbacks) {
    if (z.norm() > 1e-9) break;
    z = f - f.dot(x) * x;
  }
  z.normalize();
  Eigen::Matrix3d r;
  r.col(0) = x;
  r.col(1) = z.cross(x);
  r.col(2) = z;
  bone.local = Affine::Identity();
  bone.local.linear() = r;
  bone.local.translation() = parentInverse * start;
  bone.bone->length = length;
}

}  // namespace

static Object& MakeBone(Scene& scene, Id root, Id parent, const Eigen::Vector3d& start,
                        const Eigen::Vector3d& end, const Eigen::Vector3d& normal, int boneType,
                        const std::wstring& name) {
  Object& r = scene.At(root);
  Object& bone = scene.Create(Kind::ChainBone, parent, name);
  bone.chainRoot = root;
  bone.bone = std::make_unique<BoneData>();
  bone.bone->boneType = boneType;
  PlaceBone(scene, bone, parent, start, end, normal);
  Object& joint = scene.Create(Kind::Joint, bone.id, L"Joint");
  joint.params.push_back({L"chntype", XSI::CValue(static_cast<XSI::LONG>(r.chain->is3D ? 2 : 1))});
  Object& kc = scene.Create(Kind::Property, bone.id, L"Kinematic Chain");
  kc.params.push_back({L"muteikop", XSI::CValue(false)});
  Object& b = scene.At(bone.id);  // references stay valid: objects are heap nodes
  b.bone->joint = joint.id;
  b.bone->kinematicChain = kc.id;
  b.properties.push_back(kc.id);
  r.chain->bones.push_back(b.id);
  b.bone->index = static_cast<long>(r.chain->bones.size());
  return b;
}

Id Scene::CreateChain(Id parent, const Eigen::Vector3d& start, const Eigen::Vector3d& end,
                      const Eigen::Vector3d& normal, bool is3D, int alignType,
                      const std::wstring& name) {
  if (!((end - start).norm() > 0.0)) return 0;
  Object& root = Create(Kind::ChainRoot, parent, name);
  root.chainRoot = root.id;
  root.chain = std::make_unique<ChainData>();
  root.chain->is3D = is3D;
  root.chain->alignType = alignType;
  // The root stands at start, oriented and scaled as its parent.
  root.local = Affine::Identity();
  root.local.translation() = Global(parent).inverse(Eigen::Affine) * start;
  MakeBone(*this, root.id, root.id, start, end, normal, is3D ? 2 : 1, L"");
  Object& eff = Create(Kind::ChainEffector, root.id, L"");
  eff.chainRoot = root.id;
  eff.local = Affine::Identity();
  eff.local.translation() = Global(root.id).inverse(Eigen::Affine) * end;
  root.chain->effector = eff.id;
  return root.id;
}

Id Scene::AppendBone(Id root, const Eigen::Vector3d& end, int boneType, const std::wstring& name) {
  Object& r = At(root);
  if (!r.chain || r.chain->bones.empty()) return 0;
  Id last = r.chain->bones.back();
  Eigen::Vector3d start = BoneTip(last);
  if (!((end - start).norm() > 0.0)) return 0;
  // The new bone rolls as the last one: its normal is the last bone's Z.
  Eigen::Vector3d normal = Global(last).linear().col(2);
  Object& bone = MakeBone(*this, root, last, start, end, normal, boneType, name);
  Object& eff = At(r.chain->effector);
  Affine effGlobal = Global(eff.id);
  effGlobal.translation() = end;
  PutGlobal(eff.id, effGlobal);
  return bone.id;
}

}  // namespace host::detail
