#include "runner/report/ReportChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

std::string Small(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string InChain(const std::string& chain) {
  return chain.empty() ? "(in no chain)" : "(in chain " + chain + ")";
}

// A check passes only with a finite figure within a finite limit: a NaN
// compares false and an overflowing limit would let anything through.
bool Within(double value, double limit) {
  return std::isfinite(value) && std::isfinite(limit) && value <= limit;
}

// The larger of two figures, a NaN winning (std::max would drop it).
double Larger(double a, double b) { return std::isnan(b) || b > a ? b : a; }

MoveResult Moves(const std::vector<Eigen::Vector3d>& a, const std::vector<Eigen::Vector3d>& b,
                 double limit, std::vector<bool>* moving = nullptr) {
  MoveResult result;
  result.limit = limit;
  if (a.size() != b.size()) {
    result.largestMove = INFINITY;
    result.movingPoints = std::max(a.size(), b.size());
    return result;
  }
  if (moving) moving->assign(a.size(), false);
  for (size_t p = 0; p < a.size(); ++p) {
    const double move = (a[p] - b[p]).norm();
    result.largestMove = Larger(result.largestMove, move);
    if (!Within(move, limit)) {
      ++result.movingPoints;
      if (moving) (*moving)[p] = true;
    }
  }
  return result;
}

const MeshCapture* FindMesh(const SceneCapture& capture, const std::string& name) {
  auto it = std::find_if(capture.meshes.begin(), capture.meshes.end(),
                         [&](const MeshCapture& m) { return m.name == name; });
  return it == capture.meshes.end() ? nullptr : &*it;
}

// The causes the runner can see of a mesh's points moving at rest.
std::string KnownCauses(const MeshCapture& mesh, const BindState& bind) {
  std::string causes;
  if (!mesh.underOwnDeformer.empty()) {
    causes += "; because " + mesh.name + " hangs under " + mesh.underOwnDeformer +
              ", one of its own deformers, so it moves with it as well as by its envelope "
              "(hang the mesh beside its skeleton)";
  }
  for (const PoseOffset& moved : bind.movedMeshes) {
    if (moved.name != mesh.name) continue;
    causes += "; because " + DescribeOffset(moved) +
              " stands away from where its envelope was applied, and the host binds a "
              "re-enveloped mesh where it stands now";
  }
  // Deformers bound by the same envelopes are named together.
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> groups;
  for (const BindConflict& c : bind.conflicts) {
    const bool deforms =
        std::any_of(mesh.envelopes.begin(), mesh.envelopes.end(), [&](const EnvelopeCapture& e) {
          return std::find(e.deformers.begin(), e.deformers.end(), c.deformer) != e.deformers.end();
        });
    if (!deforms || std::find(c.meshes.begin(), c.meshes.end(), mesh.name) == c.meshes.end()) {
      continue;
    }
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == c.envelopes; });
    if (group == groups.end()) group = groups.insert(groups.end(), {c.envelopes, {}});
    group->second.push_back(c.deformer);
  }
  for (const auto& [envelopes, deformers] : groups) {
    causes += "; because " + List(deformers) + (deformers.size() == 1 ? " is" : " are") +
              " bound at different poses by " + List(envelopes) +
              ", and ResetActor can restore only one (that of " + envelopes.front() + ")";
  }
  return causes;
}

// An old deformer of a mesh and the new one of its name, as they stand.
struct MatchedDeformer {
  std::string name;
  const DeformerCapture* old;
  const DeformerCapture* now;
};

// The old deformers of a mesh's envelopes with a new one of their name, each
// once, in envelope order.
std::vector<MatchedDeformer> Matched(const MeshCapture& old, const MeshCapture& now,
                                     const std::vector<std::vector<size_t>>& matches) {
  std::vector<MatchedDeformer> matched;
  for (size_t e = 0; e < matches.size(); ++e) {
    const EnvelopeCapture& a = old.envelopes[e];
    for (size_t d = 0; d < a.deformers.size(); ++d) {
      if (matches[e][d] == std::string::npos) continue;
      if (std::any_of(matched.begin(), matched.end(),
                      [&](const MatchedDeformer& m) { return m.name == a.deformers[d]; })) {
        continue;
      }
      matched.push_back(
          {a.deformers[d], &a.deformerStates[d], &now.envelopes[e].deformerStates[matches[e][d]]});
    }
  }
  return matched;
}

// The old deformers of a mesh that stand differently after the split, in
// the test pose (posed) or at rest, each with its cause: a deformer below
// others that do follows the topmost of them; else a new parent, an
// effector the command hung under its last bone, or its own offset.
std::vector<PosedDeformerResult> StandingDifferently(const std::vector<MatchedDeformer>& matched,
                                                     bool posed, double tolerance) {
  auto pose = [&](const DeformerCapture& c) { return posed ? c.posed : c.rest; };
  // First which ones, each with whether the command's effector
  // re-parenting alone moved it.
  std::map<std::string, bool> designed;
  std::vector<const MatchedDeformer*> differing;
  for (const MatchedDeformer& m : matched) {
    const DeformerCapture& a = *m.old;
    const DeformerCapture& b = *m.now;
    if (!PosesDiffer(pose(a), pose(b), tolerance)) continue;
    differing.push_back(&m);
    designed[m.name] = !a.carrier.empty() && a.carrier == b.carrier && !a.carrierUnderLastBone &&
                       b.carrierUnderLastBone;
  }
  std::vector<PosedDeformerResult> results;
  for (const MatchedDeformer* m : differing) {
    const DeformerCapture& a = *m->old;
    const DeformerCapture& b = *m->now;
    PosedDeformerResult& pr = results.emplace_back();
    pr.name = m->name;
    pr.distance = (pose(a).translation() - pose(b).translation()).norm();
    pr.designed = designed[pr.name];
    auto leader = std::find_if(b.ancestors.rbegin(), b.ancestors.rend(),
                               [&](const std::string& n) { return designed.count(n) > 0; });
    if (leader != b.ancestors.rend()) {
      pr.designed = pr.designed || designed[*leader];
      pr.cause = pr.name + " follows " + *leader;
    } else if (a.parent != b.parent) {
      pr.cause = pr.name + " now hangs under " + b.parent + ", before under " + a.parent;
    } else if (pr.designed) {
      pr.cause = pr.name + " hangs under " + a.carrier + ", which now hangs under " +
                 b.carrierParent + ", before under " + a.carrierParent;
    } else if (PosesDiffer(a.rest, b.rest, tolerance)) {
      pr.cause = DescribeOffset(OffsetBetween(pr.name, b.rest, a.rest)) +
                 " stands elsewhere at rest than before the split";
    } else {
      pr.cause = pr.name + " stands differently in the pose, under the same parent " + a.parent;
    }
  }
  return results;
}

// "cause; cause; ...".
std::string Causes(const std::vector<PosedDeformerResult>& deformers) {
  std::string text;
  for (const PosedDeformerResult& d : deformers) text += (text.empty() ? "" : "; ") + d.cause;
  return text;
}

class MeshCheck {
 public:
  MeshCheck(ReportResult& result, const BindState& bind, double moveTolerance)
      : result_(result), bind_(bind), moveTolerance_(moveTolerance) {}

  // Checks old (as compared: at bind pose when given) against now.
  void Run(const MeshCapture& old, const MeshCapture* asStood, const SceneCapture& after) {
    // A mesh whose split the command undid gets its poses back: when it
    // deforms as the scene stood, at rest and posed, and not as at the bind
    // pose, it is compared with the scene as it stood.
    const MeshCapture* result = FindMesh(after, old.name);
    if (asStood && result) {
      const double limit = moveTolerance_ * std::max(old.size, 1e-300);
      if (!Within(Moves(old.rest, result->rest, limit).largestMove, limit) &&
          Within(Moves(asStood->rest, result->rest, limit).largestMove, limit) &&
          Within(Moves(asStood->posed, result->posed, limit).largestMove, limit)) {
        return Run(*asStood, nullptr, after);
      }
    }
    MeshResult& r = result_.meshes.emplace_back();
    r.name = old.name;
    r.points = old.points;
    r.envelopesBefore = old.envelopes.size();
    r.comparedAtBind = asStood != nullptr;
    const MeshCapture* found = FindMesh(after, old.name);
    if (!found) return Fail(r.findings, "the mesh " + old.name + " is gone after the split");
    const MeshCapture& now = *found;
    r.envelopesAfter = now.envelopes.size();
    if (now.envelopes.empty() || now.points != old.points) {
      return Fail(r.findings, "the mesh " + old.name + " has " +
                                  (now.envelopes.empty() ? "no envelope" : "other points") +
                                  " after the split");
    }
    const size_t common = std::min(old.envelopes.size(), now.envelopes.size());
    std::vector<std::vector<size_t>> matches;
    Widths widths = WidthsOf(old, now);
    for (size_t e = 0; e < common; ++e) {
      const std::string label = old.envelopes.size() == 1
                                    ? std::string()
                                    : EnvelopeName(e, old.envelopes.size(), old.name) + ": ";
      EnvelopeResult& er = r.envelopes.emplace_back();
      er.index = e;
      matches.push_back(CheckWeights(old, now, e, label, widths, er));
    }
    for (size_t e = common; e < old.envelopes.size(); ++e) {
      Fail(r.findings,
           EnvelopeName(e, old.envelopes.size(), old.name) + " is gone after the split");
    }
    for (size_t e = common; e < now.envelopes.size(); ++e) {
      Fail(r.findings, EnvelopeName(e, now.envelopes.size(), old.name) + " is new after the split");
    }
    const std::vector<MatchedDeformer> matched = Matched(old, now, matches);
    const double limit = moveTolerance_ * std::max(old.size, 1e-300);
    const std::string causes = KnownCauses(old, bind_);
    r.rest = Moves(old.rest, now.rest, limit);
    std::string stood;
    if (asStood) {
      r.restAsStood = Moves(asStood->rest, now.rest, limit);
      r.posedAsStood = Moves(asStood->posed, now.posed, limit);
      stood = " with the scene at its bind pose; with the scene as it stood: " +
              Small(r.restAsStood.largestMove);
    }
    const std::string restLine = "deformed points at rest: largest move " +
                                 Small(r.rest.largestMove) + " (limit " + Small(limit) + ")";
    if (Within(r.rest.largestMove, limit)) {
      r.findings.push_back({Verdict::Pass, restLine + stood});
    } else {
      r.rest.verdict = Verdict::Fail;
      r.restDeformers = StandingDifferently(matched, false, moveTolerance_);
      const std::string why = Causes(r.restDeformers);
      Fail(r.findings, old.name + ": " + restLine + ", " + Plural(r.rest.movingPoints, "point") +
                           " move" + stood + (why.empty() ? "" : ": " + why) + causes);
    }
    std::vector<bool> moving;
    r.posed = Moves(old.posed, now.posed, limit, &moving);
    if (asStood) {
      stood = " with the scene at its bind pose; with the scene as it stood: " +
              Small(r.posedAsStood.largestMove);
    }
    CheckPosed(old, now, matches, matched, moving, r, stood, causes);
  }

 private:
  // The widths of the deformer lines' columns: names and chain labels.
  struct Widths {
    size_t name = 5, chain = 0;
  };

  // Over every envelope before and after, so that the lines of a mesh align.
  static Widths WidthsOf(const MeshCapture& old, const MeshCapture& now) {
    Widths w;
    for (const MeshCapture* m : {&old, &now}) {
      for (const EnvelopeCapture& e : m->envelopes) {
        for (const std::string& d : e.deformers) w.name = std::max(w.name, d.size());
        for (const std::string& c : e.deformerChains)
          w.chain = std::max(w.chain, InChain(c).size());
      }
    }
    return w;
  }

  static void Fail(std::vector<Finding>& findings, const std::string& line) {
    findings.push_back({Verdict::Fail, line});
  }

  // Checks the deformers of envelope e into er, a line each starting with
  // label; returns for each old deformer the index of the new one of its
  // name, or npos.
  std::vector<size_t> CheckWeights(const MeshCapture& oldMesh, const MeshCapture& nowMesh, size_t e,
                                   const std::string& label, const Widths& widths,
                                   EnvelopeResult& er) {
    const EnvelopeCapture& old = oldMesh.envelopes[e];
    const EnvelopeCapture& now = nowMesh.envelopes[e];
    const size_t oldCount = old.deformers.size(), newCount = now.deformers.size();
    const size_t points = oldMesh.points;
    std::vector<size_t> match(oldCount, std::string::npos), oldOf(newCount, std::string::npos);
    for (size_t d = 0; d < oldCount; ++d) {
      auto at = std::find(now.deformers.begin(), now.deformers.end(), old.deformers[d]);
      if (at == now.deformers.end()) continue;
      match[d] = static_cast<size_t>(at - now.deformers.begin());
      if (oldOf[match[d]] == std::string::npos) oldOf[match[d]] = d;
    }
    // The largest differences in one pass over the weights each point
    // keeps: a weight of 0 on both sides differs by nothing.
    std::vector<double> difference(oldCount, 0.0), extra(newCount, 0.0);
    for (size_t p = 0; p < points; ++p) {
      old.weights.ForEachOf(p, [&](size_t d, double w) {
        if (match[d] != std::string::npos)
          difference[d] = Larger(difference[d], std::fabs(w - now.weights.At(p, match[d])));
      });
      now.weights.ForEachOf(p, [&](size_t n, double w) {
        if (oldOf[n] == std::string::npos) {
          extra[n] = Larger(extra[n], std::fabs(w));
        } else {
          difference[oldOf[n]] =
              Larger(difference[oldOf[n]], std::fabs(old.weights.At(p, oldOf[n]) - w));
        }
      });
    }
    std::vector<bool> matched(newCount, false);
    const size_t width = widths.name, chainWidth = widths.chain;
    for (size_t d = 0; d < oldCount; ++d) {
      DeformerResult& dr = er.deformers.emplace_back();
      dr.envelope = e;
      dr.oldName = old.deformers[d];
      dr.oldChain = old.deformerChains[d];
      std::string line = label + Pad(old.deformers[d], width) + " " +
                         Pad(InChain(old.deformerChains[d]), chainWidth) + " -> ";
      if (match[d] == std::string::npos) {
        dr.verdict = Verdict::Fail;
        Fail(er.findings, line + "no new deformer took its place");
        continue;
      }
      const size_t n = match[d];
      matched[n] = true;
      dr.newName = now.deformers[n];
      dr.newChain = now.deformerChains[n];
      dr.largestWeightDifference = difference[d];
      line += Pad(now.deformers[n], width) + " " + Pad(InChain(now.deformerChains[n]), chainWidth) +
              " largest weight difference " + Small(dr.largestWeightDifference);
      dr.verdict = dr.largestWeightDifference != 0.0 ? Verdict::Fail : Verdict::Pass;
      er.findings.push_back({dr.verdict, line});
    }
    for (size_t n = 0; n < newCount; ++n) {
      if (matched[n]) continue;
      ExtraDeformerResult& xr = er.extraDeformers.emplace_back();
      xr.envelope = e;
      xr.name = now.deformers[n];
      xr.chain = now.deformerChains[n];
      xr.largestWeight = extra[n];
      std::string line = label + Pad("(new)", width) + " " + Pad("", chainWidth) + " -> " +
                         Pad(now.deformers[n], width) + " " +
                         Pad(InChain(now.deformerChains[n]), chainWidth) + " largest weight " +
                         Small(xr.largestWeight);
      xr.verdict = xr.largestWeight != 0.0 ? Verdict::Fail : Verdict::Pass;
      er.findings.push_back({xr.verdict, line});
    }
    return match;
  }

  // The deformers that stand differently in the pose, with their causes,
  // and the verdict on the posed points.
  void CheckPosed(const MeshCapture& old, const MeshCapture& now,
                  const std::vector<std::vector<size_t>>& matches,
                  const std::vector<MatchedDeformer>& matched, const std::vector<bool>& moving,
                  MeshResult& r, const std::string& stood, const std::string& causes) {
    r.posedDeformers = StandingDifferently(matched, true, moveTolerance_);
    std::map<std::string, bool> designed;
    for (const PosedDeformerResult& pr : r.posedDeformers) designed[pr.name] = pr.designed;
    const bool allDesigned = std::all_of(designed.begin(), designed.end(),
                                         [](const auto& entry) { return entry.second; });
    // Every moving point must be carried, in one of its envelopes, by a
    // deformer that stands differently.
    size_t unexplained = 0;
    for (size_t p = 0; p < moving.size(); ++p) {
      if (!moving[p]) continue;
      bool carried = false;
      for (size_t e = 0; e < matches.size() && !carried; ++e) {
        const EnvelopeCapture& a = old.envelopes[e];
        const EnvelopeCapture& b = now.envelopes[e];
        for (size_t d = 0; d < a.deformers.size() && !carried; ++d) {
          carried = matches[e][d] != std::string::npos && designed.count(a.deformers[d]) > 0 &&
                    b.weights.At(p, matches[e][d]) != 0.0;
        }
      }
      unexplained += carried ? 0 : 1;
    }
    std::string why = Causes(r.posedDeformers);
    const std::string line = "deformed points in the test pose: largest move " +
                             Small(r.posed.largestMove) + " (limit " + Small(r.posed.limit) + ")";
    // A deformer that stands differently by less than moves any point (an
    // effector its muted chain holds at its last bone's tip, within the
    // float32 noise of a file's poses) is no fault.
    if (r.posed.movingPoints == 0 && Within(r.posed.largestMove, r.posed.limit)) {
      r.findings.push_back({Verdict::Pass, line + stood});
    } else if (allDesigned && unexplained == 0 && !r.posedDeformers.empty()) {
      r.posed.verdict = Verdict::Note;
      r.findings.push_back(
          {Verdict::Note,
           old.name + ": in the test pose " + Plural(r.posed.movingPoints, "point") +
               " move by up to " + Small(r.posed.largestMove) + ": " + why +
               " (the command hangs each new effector under its chain's last bone, so a point "
               "weighted to an effector follows that bone)" +
               stood});
      ++result_.designedNotes;
    } else {
      if (unexplained) {
        why += std::string(why.empty() ? "" : "; ") + Plural(unexplained, "point") +
               " move that no deformer standing differently carries";
      }
      r.posed.verdict = Verdict::Fail;
      Fail(r.findings, old.name + ": " + line + ", " + Plural(r.posed.movingPoints, "point") +
                           " move" + stood + ": " + why + causes);
    }
  }

  ReportResult& result_;
  const BindState& bind_;
  double moveTolerance_;
};

}  // namespace

ReportResult CheckSplit(const ReportInput& input) {
  ReportResult result;
  result.treeBefore = input.before.tree;
  result.treeAfter = input.after.tree;
  std::string away;
  // Deformers off their bind poses by no more than the numbers' own
  // tolerance (a rig file's float32) are not listed.
  for (const PoseOffset& o : input.bind.away) {
    if (o.relative > input.moveTolerance) away += (away.empty() ? "" : ", ") + DescribeOffset(o);
  }
  if (input.atBind && !away.empty()) {
    result.sceneFindings.push_back(
        {Verdict::Note, "the rig stood away from its bind pose: " + away +
                            "; the command puts it back there first (ResetActor), so the result "
                            "is compared with the scene put at its bind pose"});
  }
  const SceneCapture& compared = input.atBind ? *input.atBind : input.before;
  MeshCheck check(result, input.bind, input.moveTolerance);
  for (const MeshCapture& m : compared.meshes) {
    if (m.envelopes.empty()) continue;
    check.Run(m, input.atBind ? FindMesh(input.before, m.name) : nullptr, input.after);
  }
  return result;
}

void DecideVerdict(ReportResult& result, bool commandSucceeded, bool strict) {
  if (!commandSucceeded) {
    result.runFindings.push_back(
        {Verdict::Fail, "the Orvane command reported failure (see the host log above)"});
  }
  result.failedChecks = FindingTexts(result, Verdict::Fail).size();
  result.strictFindings.clear();
  if (strict && result.designedNotes > 0) {
    result.strictFindings.push_back(
        {Verdict::Fail, "--strict: " + Plural(result.designedNotes, "NOTE") +
                            " of the command's designed effector re-parenting"});
  }
  result.passed = result.failedChecks == 0 && result.strictFindings.empty();
}

}  // namespace orvane::runner
