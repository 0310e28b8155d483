// Envelopes: application with nearest-deformer weights, bind poses, removal,
// lost deformers and "ResetActor".
#include <algorithm>
#include <limits>
#include <unordered_set>

#include "Counters.h"
#include "Scene.h"

namespace host::detail {

Id Scene::ApplyEnvelope(Id mesh, const std::vector<Id>& asked) {
  Object& m = At(mesh);
  std::vector<Id> deformers;
  std::unordered_set<Id> seen;
  for (Id d : asked) {
    const Object* o = Get(d);
    if (o && Is3D(o->kind) && seen.insert(d).second) deformers.push_back(d);
  }
  if (deformers.empty()) return 0;  // no envelope, so none to add an unasked deformer to
  if (reverseEnvelopeDeformers) std::reverse(deformers.begin(), deformers.end());
  if (Get(unaskedDeformer) && seen.insert(unaskedDeformer).second) {
    deformers.push_back(unaskedDeformer);
  }
  if (deformers.empty()) return 0;

  Object& env = Create(Kind::Envelope, mesh, L"Envelope");
  env.envelope = std::make_unique<EnvelopeData>();
  EnvelopeData& e = *env.envelope;
  e.mesh = mesh;
  e.deformers = deformers;
  e.meshBind = Global(mesh);
  e.pendingDefaults = std::make_unique<DefaultWeightsSource>();
  e.pendingDefaults->meshBind = e.meshBind;
  for (Id d : deformers) {
    e.bindPoses.push_back(Global(d));
    e.pendingDefaults->deformerPositions.push_back(e.bindPoses.back().translation());
    At(d).deformedEnvelopes.push_back(env.id);
  }
  m.mesh->envelopes.push_back(env.id);
  return env.id;
}

// The default weights: each point goes 100 to its nearest deformer, ties to
// the first, from the positions recorded at application (the mesh's points
// never change), so they are the same whenever they are computed.
std::vector<double>& Scene::Weights(EnvelopeData& e) {
  if (!e.pendingDefaults) return e.weights;
  const DefaultWeightsSource& from = *e.pendingDefaults;
  const size_t count = from.deformerPositions.size();
  const std::vector<Eigen::Vector3d>& points = At(e.mesh).mesh->points;
  e.weights.assign(points.size() * count, 0.0);
  for (size_t p = 0; p < points.size(); ++p) {
    Eigen::Vector3d at = from.meshBind * points[p];
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t d = 0; d < count; ++d) {
      double distance = (from.deformerPositions[d] - at).squaredNorm();
      if (distance < bestDistance) {
        bestDistance = distance;
        best = d;
      }
    }
    e.weights[p * count + best] = 100.0;
  }
  e.pendingDefaults.reset();
  CountEnvelopeWeightsMade(e.weights.size() * sizeof(double));
  return e.weights;
}

size_t Scene::WeightCount(const EnvelopeData& e) const {
  return At(e.mesh).mesh->points.size() * e.deformers.size();
}

void Scene::PutWeights(EnvelopeData& e, const double* values) {
  const size_t count = WeightCount(e);
  if (e.pendingDefaults) {
    e.weights.assign(values, values + count);
    e.pendingDefaults.reset();
    CountEnvelopeWeightsMade(e.weights.size() * sizeof(double));
  } else {
    std::copy(values, values + count, e.weights.begin());
  }
}

void Scene::RemoveEnvelopes(Id mesh) {
  std::vector<Id> envelopes = At(mesh).mesh->envelopes;
  for (Id env : envelopes) RemoveEnvelope(env);
}

void Scene::RemoveEnvelope(Id envelope) {
  Object& env = At(envelope);
  for (Id d : env.envelope->deformers) {
    Object* o = Get(d);
    if (!o) continue;
    auto& list = o->deformedEnvelopes;
    list.erase(std::remove(list.begin(), list.end(), envelope), list.end());
  }
  auto& envelopes = At(env.envelope->mesh).mesh->envelopes;
  envelopes.erase(std::remove(envelopes.begin(), envelopes.end(), envelope), envelopes.end());
  objects_[Slot(envelope)].reset();
}

// A lost influence leaves the envelope with its weight column; the other
// columns are kept as they are, not renormalised.
void Scene::DropDeformer(Id envelope, Id deformer) {
  Object* env = Get(envelope);
  if (!env) return;
  EnvelopeData& e = *env->envelope;
  auto at = std::find(e.deformers.begin(), e.deformers.end(), deformer);
  if (at == e.deformers.end()) return;
  const size_t column = static_cast<size_t>(at - e.deformers.begin());
  const size_t count = e.deformers.size();
  const std::vector<double>& weights = Weights(e);
  const size_t elements = count ? weights.size() / count : 0;
  std::vector<double> kept;
  kept.reserve(elements * (count - 1));
  for (size_t p = 0; p < elements; ++p) {
    for (size_t d = 0; d < count; ++d) {
      if (d != column) kept.push_back(weights[p * count + d]);
    }
  }
  e.weights = std::move(kept);
  e.deformers.erase(at);
  e.bindPoses.erase(e.bindPoses.begin() + static_cast<long>(column));
}

// Every deformer goes back to its bind pose, parents before children, so each
// ends exactly at its pose. A deformer bound at different poses by several
// envelopes takes the pose of the first mesh that names it in the scene's
// depth-first order (a parent before its children, children in order), and
// of that mesh's envelopes the first applied: a rule of the scene as it
// stands, which anyone reading the scene can follow.
void Scene::ResetActor() {
  std::unordered_map<Id, Affine> bind;
  std::vector<Id> order;
  std::vector<Id> stack{sceneRoot};
  while (!stack.empty()) {
    const Id id = stack.back();
    stack.pop_back();
    const Object& o = At(id);
    if (o.mesh) {
      for (Id env : o.mesh->envelopes) {
        const EnvelopeData& e = *At(env).envelope;
        for (size_t d = 0; d < e.deformers.size(); ++d) {
          if (bind.emplace(e.deformers[d], e.bindPoses[d]).second) order.push_back(e.deformers[d]);
        }
      }
    }
    for (Id c = o.lastChild; c; c = At(c).prevSibling) stack.push_back(c);
  }
  std::unordered_map<Id, size_t> depth;
  for (Id d : order) {
    size_t n = 0;
    for (Id a = At(d).parent; a; a = At(a).parent) ++n;
    depth[d] = n;
  }
  std::stable_sort(order.begin(), order.end(), [&](Id a, Id b) { return depth[a] < depth[b]; });
  for (Id d : order) PutGlobal(d, bind[d]);
}

}  // namespace host::detail
