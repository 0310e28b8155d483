/*
 * Helps the writers turn a scene record back into its file's terms: names by lookup, the chain
 * parts that can be left out as a set, and lengths through a scaled copy. The functions do not
 * call each other and leave the given record unchanged.
 */
#include "runner/record/FileSkeleton.h"

namespace orvane::runner {

namespace {

// With S a uniform scale by s, S * pose * S^-1 keeps the linear part and multiplies the
// translation: at s = 0.01, (200, 0, 0) becomes (2, 0, 0).
void Scale(PoseValue& pose, double s) { pose.translation() *= s; }

void Scale(Placement& placement, double s) {
  if (placement.given) Scale(placement.pose, s);
}

// bindToPose is a global motion: a scale about the origin conjugates it.
void Scale(std::optional<PoseValue>& motion, double s) {
  if (motion) Scale(*motion, s);
}

void Scale(ElementRecord& element, double s) {
  Scale(element.placement, s);
  if (element.length) *element.length *= s;
  Scale(element.bindToPose, s);
}

}  // namespace

// The result refers into record or to the caller's own name, so it must not outlive either.
const std::string& FileNameOf(const SceneRecord& record, const std::string& fullName,
                              const std::string& name) {
  auto it = record.file.fileNames.find(fullName);
  return it == record.file.fileNames.end() ? name : it->second;
}

std::set<std::string> FoldedIntoParent(const SceneRecord& record) {
  std::set<std::string> folded;
  if (record.file.added.empty()) return folded;
  // Gathered over all objects before any chain is looked at, since the mesh a bone deforms may
  // stand later in the record.
  std::set<std::string> deformers;
  for (const ObjectRecord& o : record.objects) {
    for (const EnvelopeRecord& e : o.mesh.envelopes)
      deformers.insert(e.deformers.begin(), e.deformers.end());
  }
  auto fold = [&](const std::string& name) {
    if (record.file.added.count(name) && !deformers.count(name)) folded.insert(name);
  };
  for (const ObjectRecord& o : record.objects) {
    if (o.kind != ObjectKind::kChain) continue;
    fold(o.name);
    for (const ElementRecord& b : o.chain.bones) fold(b.name);
  }
  return folded;
}

SceneRecord InMetres(const SceneRecord& record) {
  SceneRecord out = record;
  if (!record.file.unitInMetres) return out;
  const double s = *record.file.unitInMetres;
  for (ObjectRecord& o : out.objects) {
    Scale(o.placement, s);
    Scale(o.bindToPose, s);
    for (Eigen::Vector3d& j : o.chain.joints) j *= s;
    for (ElementRecord& b : o.chain.bones) Scale(b, s);
    Scale(o.chain.effector, s);
    for (Eigen::Vector3d& p : o.mesh.points) p *= s;
    for (MorphTargetRecord& t : o.mesh.attributes.morphTargets) {
      for (Eigen::Vector3d& p : t.positions) p *= s;
    }
    // The bind poses must scale along with the points and placements, or the skins would deform
    // differently.
    for (EnvelopeRecord& e : o.mesh.envelopes) {
      for (PoseValue& b : e.bind) Scale(b, s);
      if (e.meshBind) Scale(*e.meshBind, s);
    }
  }
  for (CameraRecord& c : out.content.cameras) {
    c.offset.translation() *= s;
    c.znear *= s;
    c.zfar *= s;
    c.xmag *= s;
    c.ymag *= s;
  }
  for (LightRecord& l : out.content.lights) {
    l.offset.translation() *= s;
    l.range *= s;
  }
  // A clip's translations (and their tangents) are lengths too.
  for (ClipRecord& clip : out.clips) {
    for (ChannelRecord& channel : clip.channels) {
      if (channel.property != ClipProperty::kTranslation) continue;
      for (double& v : channel.values) v *= s;
    }
  }
  // Marks the copy as done: a second pass would multiply by 1 and change nothing.
  out.file.unitInMetres = 1.0;
  return out;
}

}  // namespace orvane::runner
