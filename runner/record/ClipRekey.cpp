#include "runner/record/ClipRekey.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane::runner {

namespace {

// Constant poses around a keyed node are taken as rotation times uniform
// scale when they are so within this (relative) tolerance: poses made from
// float32 files are orthonormal to a few units of 1e-7.
constexpr double kSimilarity = 1e-6;
// A target's origin is on its driver's when it is this close, as a fraction
// of the hierarchy's size: the translation it then depends on rotation by,
// at most twice this, is below what float32 files hold.
constexpr double kOnOrigin = 1e-7;
// Intervals sampled between two baked keys to measure the stray, at most
// kStraySamples in all per target.
constexpr size_t kStrayPerInterval = 9;
constexpr size_t kStraySamples = 200000;
// A sampled spline is halved until its straight pieces come this close
// (a fraction of the hierarchy's size, what a float32 file's points are judged by), at most
// kRefineDepth times per interval between keys.
constexpr double kRefined = 1e-6;
constexpr int kRefineDepth = 12;

// A pose as uniform scale times rotation plus translation, when it is one.
struct Similarity {
  bool valid = false;
  double scale = 1.0;
  Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
  Eigen::Vector3d translation = Eigen::Vector3d::Zero();
};

Similarity AsSimilarity(const PoseValue& pose) {
  Similarity s;
  if (!(pose.linear().determinant() > 0.0)) return s;
  Eigen::Matrix3d rotation, scaling;
  pose.computeRotationScaling(&rotation, &scaling);
  s.scale = scaling.trace() / 3.0;
  if (!((scaling / s.scale - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() <= kSimilarity)) {
    return s;
  }
  s.rotation = Eigen::Quaterniond(rotation).normalized();
  s.translation = pose.translation();
  s.valid = true;
  return s;
}

// The nodes from n up to the top, n first.
std::vector<int> Ancestry(const std::vector<MotionNode>& nodes, int n) {
  std::vector<int> up;
  for (; n >= 0; n = nodes[n].parent) up.push_back(n);
  return up;
}

// Hamilton product of a, v (a quaternion or a rotation's tangent, x y z w) and b.
void Conjugate(const Eigen::Quaterniond& a, const double* v, const Eigen::Quaterniond& b,
               double* out) {
  const Eigen::Quaterniond q(v[3], v[0], v[1], v[2]);
  const Eigen::Quaterniond r = a * q * b;
  out[0] = r.x(), out[1] = r.y(), out[2] = r.z(), out[3] = r.w();
}

class Rekeyer {
 public:
  Rekeyer(const ClipRecord& clip, const std::vector<MotionNode>& nodes,
          const std::vector<MotionTarget>& targets, std::vector<BakedTarget>& baked)
      : clip_(clip), nodes_(nodes), targets_(targets), baked_(baked) {
    std::map<std::string, int> byName;
    for (size_t i = 0; i < nodes.size(); ++i) byName.emplace(nodes[i].name, static_cast<int>(i));
    on_ = FindNodeChannels(clip, nodes, byName, nullptr, nullptr);
    for (const MotionNode& n : nodes) size_ = std::max(size_, n.rest.translation().norm());
  }

  ClipRecord Run() {
    out_.name = clip_.name;
    out_.duration = clip_.duration;
    for (const MotionTarget& target : targets_) Target(target);
    return std::move(out_);
  }

 private:
  PoseValue Product(const std::vector<int>& path, size_t from, size_t to, double t,
                    bool rest) const {
    PoseValue p = PoseValue::Identity();
    for (size_t i = from; i < to; ++i) {
      p = p * (rest ? nodes_[path[i]].rest : LocalAt(nodes_, clip_, on_, path[i], t));
    }
    return p;
  }

  void Target(const MotionTarget& target) {
    const int driver = target.driver;
    const MotionTarget* parent = target.parent >= 0 ? &targets_[target.parent] : nullptr;
    const int parentDriver = parent ? parent->driver : -1;
    const PoseValue parentOffset = parent ? parent->offset : PoseValue::Identity();
    std::vector<int> upT = Ancestry(nodes_, driver), upP = Ancestry(nodes_, parentDriver);
    const std::set<int> onT(upT.begin(), upT.end());
    size_t common = upP.size();
    for (size_t i = 0; i < upP.size(); ++i) {
      if (onT.count(upP[i])) {
        common = i;
        break;
      }
    }
    const int top = common < upP.size() ? upP[common] : -1;
    // The paths below the common node, top-down.
    std::vector<int> pathP(upP.begin(), upP.begin() + static_cast<long>(common));
    std::reverse(pathP.begin(), pathP.end());
    std::vector<int> pathT;
    for (int n : upT) {
      if (n == top) break;
      pathT.push_back(n);
    }
    std::reverse(pathT.begin(), pathT.end());
    std::vector<size_t> animatedT;
    bool animatedP = false;
    for (size_t i = 0; i < pathT.size(); ++i) {
      if (Animated(on_, pathT[i])) animatedT.push_back(i);
    }
    for (int n : pathP) animatedP = animatedP || Animated(on_, n);
    if (animatedT.empty() && !animatedP) {
      if (target.standing &&
          Differs(Held(pathP, pathT, parentOffset, target.offset), *target.standing)) {
        Bake(target, pathP, pathT, parentOffset);
      }
      return;
    }
    const PoseValue before = parentOffset.inverse(Eigen::Affine) *
                             Product(pathP, 0, pathP.size(), 0, true).inverse(Eigen::Affine);
    if (!animatedP && animatedT.size() == 1) {
      const size_t k = animatedT[0];
      const PoseValue a = before * Product(pathT, 0, k, 0, true);
      const PoseValue b = Product(pathT, k + 1, pathT.size(), 0, true) * target.offset;
      if (CarryKeys(target.name, pathT[k], a, b)) return;
    }
    Bake(target, pathP, pathT, parentOffset);
  }

  // The target's local pose when nothing on its paths moves.
  PoseValue Held(const std::vector<int>& pathP, const std::vector<int>& pathT,
                 const PoseValue& parentOffset, const PoseValue& offset) const {
    return PoseValue(parentOffset.inverse(Eigen::Affine) *
                     Product(pathP, 0, pathP.size(), 0, true).inverse(Eigen::Affine) *
                     Product(pathT, 0, pathT.size(), 0, true) * offset);
  }

  // Whether two poses differ by more than float32 files hold: the linear
  // part relatively, the translation against the hierarchy's size.
  bool Differs(const PoseValue& a, const PoseValue& b) const {
    const double linear = (a.linear() - b.linear()).cwiseAbs().maxCoeff();
    const double move = (a.translation() - b.translation()).cwiseAbs().maxCoeff();
    return !(linear <= kSimilarity) || !(move <= kSimilarity * std::max(1.0, size_));
  }

  // Carries node's keys through a x local x b; false when that cannot be
  // done key by key.
  bool CarryKeys(const std::string& name, int node, const PoseValue& a, const PoseValue& b) {
    const Similarity sa = AsSimilarity(a), sb = AsSimilarity(b);
    if (!sa.valid || !sb.valid) return false;
    const auto& slots = on_[node];
    const bool turns = slots[1] >= 0 || slots[2] >= 0;
    const bool offOrigin = sb.translation.norm() > kOnOrigin * size_;
    if (turns && offOrigin) return false;
    const bool aligned = sb.rotation.angularDistance(Eigen::Quaterniond::Identity()) <= kSimilarity;
    if (slots[2] >= 0 && !aligned && !UniformScales(clip_.channels[slots[2]])) return false;
    const PoseParts rest = SplitPose(nodes_[node].rest);
    const Eigen::Vector3d& rs = rest.scale;
    const bool uniformRest = std::fabs(rs.x() - rs.y()) <= kSimilarity * rs.norm() &&
                             std::fabs(rs.x() - rs.z()) <= kSimilarity * rs.norm();
    if (slots[2] < 0 && !aligned && !uniformRest) return false;
    const Eigen::Matrix3d la = sa.scale * sa.rotation.toRotationMatrix();
    for (int p = 0; p < 3; ++p) {
      if (slots[p] < 0) continue;
      ChannelRecord channel = clip_.channels[slots[p]];
      channel.target = name;
      const size_t groups = GroupsPerKey(channel.interpolation);
      const size_t width = ValueWidth(channel.property);
      for (size_t g = 0; g < channel.values.size() / width; ++g) {
        double* v = channel.values.data() + g * width;
        // In a cubic spline the tangents are derivatives: no constant term.
        const bool tangent = groups == 3 && g % 3 != 1;
        if (channel.property == ClipProperty::kTranslation) {
          const Eigen::Vector3d t(v[0], v[1], v[2]);
          Eigen::Vector3d mapped = la * t;
          if (!tangent) {
            mapped +=
                sa.translation + la * (rest.rotation * rest.scale.cwiseProduct(sb.translation));
          }
          v[0] = mapped.x(), v[1] = mapped.y(), v[2] = mapped.z();
        } else if (channel.property == ClipProperty::kRotation) {
          double q[4];
          Conjugate(sa.rotation, v, sb.rotation, q);
          std::copy(q, q + 4, v);
        } else {
          for (int i = 0; i < 3; ++i) v[i] *= sa.scale * sb.scale;
        }
      }
      out_.channels.push_back(std::move(channel));
    }
    return true;
  }

  static bool UniformScales(const ChannelRecord& channel) {
    for (size_t i = 0; i + 2 < channel.values.size(); i += 3) {
      const double* v = channel.values.data() + i;
      const double m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
      if (std::fabs(v[0] - v[1]) > kSimilarity * m || std::fabs(v[0] - v[2]) > kSimilarity * m) {
        return false;
      }
    }
    return true;
  }

  // A spline's motion between its keys is no straight line: times are
  // added between two (by halving, at most kRefineDepth times) until the
  // linear blend of the poses at both ends is within kRefined of the exact
  // pose at a quarter, half and three quarters of the way, as a fraction of
  // the hierarchy's size, and no more than kMaxClipKeys / 4 times in all.
  // Linear in the times it returns.
  template <typename Exact>
  std::vector<double> Refined(const std::vector<double>& times, const Exact& exact) const {
    auto blend = [](const PoseParts& a, const PoseParts& b, double s) {
      PoseParts m;
      m.translation = (1.0 - s) * a.translation + s * b.translation;
      Eigen::Quaterniond qb = b.rotation;
      if (a.rotation.dot(qb) < 0.0) qb.coeffs() *= -1.0;
      m.rotation = a.rotation.slerp(s, qb);
      m.scale = (1.0 - s) * a.scale + s * b.scale;
      return JoinPose(m);
    };
    std::vector<double> out;
    struct Span {
      double a, b;
      int depth;
    };
    for (size_t k = 0; k + 1 < times.size(); ++k) {
      out.push_back(times[k]);
      std::vector<Span> open = {{times[k], times[k + 1], 0}};
      std::vector<double> added;
      while (!open.empty() && out.size() + added.size() < kMaxClipKeys / 4) {
        const Span span = open.back();
        open.pop_back();
        const double mid = 0.5 * (span.a + span.b);
        if (!(mid > span.a && mid < span.b) ||
            static_cast<float>(mid) == static_cast<float>(span.a) ||
            static_cast<float>(mid) == static_cast<float>(span.b)) {
          continue;  // float32 times hold no key between
        }
        // At a quarter, half and three quarters: a spline that eases in
        // and out meets the straight line halfway.
        const PoseParts ends[2] = {SplitPose(exact(span.a)), SplitPose(exact(span.b))};
        double d = 0.0;
        for (double f : {0.25, 0.5, 0.75}) {
          const PoseValue at = exact(span.a + f * (span.b - span.a));
          const PoseValue line = blend(ends[0], ends[1], f);
          const Eigen::Matrix<double, 3, 4> gap = at.matrix().topRows(3) - line.matrix().topRows(3);
          d = std::max(d, gap.cwiseAbs().maxCoeff());
        }
        if (d <= kRefined * size_ || span.depth >= kRefineDepth) continue;
        added.push_back(mid);
        open.push_back({mid, span.b, span.depth + 1});
        open.push_back({span.a, mid, span.depth + 1});
      }
      std::sort(added.begin(), added.end());
      out.insert(out.end(), added.begin(), added.end());
    }
    if (!times.empty()) out.push_back(times.back());
    return out;
  }

  void Bake(const MotionTarget& target, const std::vector<int>& pathP,
            const std::vector<int>& pathT, const PoseValue& parentOffset) {
    std::vector<double> times;
    bool allStep = true, cubic = false;
    for (const std::vector<int>* path : {&pathP, &pathT}) {
      for (int n : *path) {
        for (int slot : on_[n]) {
          if (slot < 0) continue;
          const ChannelRecord& c = clip_.channels[slot];
          times.insert(times.end(), c.times.begin(), c.times.end());
          // One key holds its value whatever the interpolation.
          allStep = allStep && (c.interpolation == ClipInterpolation::kStep || c.times.size() < 2);
          cubic = cubic || c.interpolation == ClipInterpolation::kCubicSpline;
        }
      }
    }
    if (!allStep) {
      // A stepping channel jumps at its keys: a key just before each jump,
      // as close as float32 times hold, keeps the jump nearly sharp.
      for (const std::vector<int>* path : {&pathP, &pathT}) {
        for (int n : *path) {
          for (int slot : on_[n]) {
            if (slot < 0) continue;
            const ChannelRecord& c = clip_.channels[slot];
            if (c.interpolation != ClipInterpolation::kStep) continue;
            for (size_t k = 1; k < c.times.size(); ++k) {
              const float at = static_cast<float>(c.times[k]);
              const double before = std::nextafter(at, -INFINITY);
              if (before > c.times[k - 1]) times.push_back(before);
            }
          }
        }
      }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Nothing on the paths moves: the pose the clip holds, once.
    const bool held = times.empty();
    if (held) times.push_back(0.0);
    const PoseValue parentInverse = parentOffset.inverse(Eigen::Affine);
    auto exact = [&](double t) {
      return PoseValue(parentInverse *
                       Product(pathP, 0, pathP.size(), t, false).inverse(Eigen::Affine) *
                       Product(pathT, 0, pathT.size(), t, false) * target.offset);
    };
    if (cubic) times = Refined(times, exact);
    ChannelRecord channels[3];
    for (int p = 0; p < 3; ++p) {
      channels[p].target = target.name;
      channels[p].property = static_cast<ClipProperty>(p);
      channels[p].interpolation = allStep ? ClipInterpolation::kStep : ClipInterpolation::kLinear;
      channels[p].times = times;
    }
    Eigen::Quaterniond previous = Eigen::Quaterniond::Identity();
    for (size_t k = 0; k < times.size(); ++k) {
      const PoseParts parts = SplitPose(exact(times[k]));
      Eigen::Quaterniond q = parts.rotation;
      if (k > 0 && q.dot(previous) < 0.0) q.coeffs() *= -1.0;
      previous = q;
      const Eigen::Vector3d& t = parts.translation;
      const Eigen::Vector3d& s = parts.scale;
      channels[0].values.insert(channels[0].values.end(), {t.x(), t.y(), t.z()});
      channels[1].values.insert(channels[1].values.end(), {q.x(), q.y(), q.z(), q.w()});
      channels[2].values.insert(channels[2].values.end(), {s.x(), s.y(), s.z()});
    }
    BakedTarget result{clip_.name, target.name, times.size(), 0.0};
    auto baked = [&](double t) {
      PoseParts parts;
      double v[4];
      SampleChannel(channels[0], t, v);
      parts.translation = Eigen::Vector3d(v[0], v[1], v[2]);
      SampleChannel(channels[1], t, v);
      parts.rotation = Eigen::Quaterniond(v[3], v[0], v[1], v[2]);
      SampleChannel(channels[2], t, v);
      parts.scale = Eigen::Vector3d(v[0], v[1], v[2]);
      return JoinPose(parts);
    };
    const size_t per = std::max<size_t>(
        1, std::min(kStrayPerInterval, kStraySamples / std::max<size_t>(1, times.size())));
    auto measure = [&](double t) {
      const double d = (exact(t).matrix() - baked(t).matrix()).topRows<3>().cwiseAbs().maxCoeff();
      result.stray = std::max(result.stray, d);
    };
    for (size_t k = 0; k < times.size(); ++k) {
      measure(times[k]);
      if (k + 1 == times.size()) break;
      for (size_t i = 1; i <= per; ++i) {
        measure(times[k] +
                (times[k + 1] - times[k]) * static_cast<double>(i) / static_cast<double>(per + 1));
      }
    }
    for (ChannelRecord& c : channels) out_.channels.push_back(std::move(c));
    if (!held) baked_.push_back(result);
  }

  const ClipRecord& clip_;
  const std::vector<MotionNode>& nodes_;
  const std::vector<MotionTarget>& targets_;
  std::vector<BakedTarget>& baked_;
  NodeChannels on_;
  double size_ = 1.0;
  ClipRecord out_;
};

}  // namespace

RekeyedClips RekeyClips(const std::vector<ClipRecord>& clips, const std::vector<MotionNode>& nodes,
                        const std::vector<MotionTarget>& targets) {
  RekeyedClips result;
  for (const ClipRecord& clip : clips) {
    result.clips.push_back(Rekeyer(clip, nodes, targets, result.baked).Run());
  }
  return result;
}

}  // namespace orvane::runner
