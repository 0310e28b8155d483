/*
 * Takes a rig file's clips into the scene in two passes. CheckFileClips copies each raw clip,
 * stops at the first channel it cannot use, repairs rotations and the duration, and keeps the
 * file's node names as targets. CarryFileClips then needs the record the rules have made: it
 * builds that in the host, re-keys the clips against it and stores them in the record. Both add a
 * note per clip, so a carried clip appears in the report twice.
 */
#include "runner/formats/rig/ClipImport.h"

#include <cmath>
#include <set>
#include <sstream>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/ClipHost.h"
#include "runner/record/ClipWhere.h"
#include "runner/record/HostSceneBuild.h"

namespace orvane::runner {

std::vector<ClipRecord> CheckFileClips(const RawRig& raw, ImportReport& report) {
  std::vector<ClipRecord> clips;
  std::map<std::string, int> nodes;
  for (const RawNode& n : raw.nodes) ++nodes[n.name];
  std::map<std::string, int> clipNames;
  for (size_t a = 0; a < raw.clips.size(); ++a) {
    const RawClip& rawClip = raw.clips[a];
    ClipRecord clip;
    clip.name = rawClip.name.empty() ? "clip " + std::to_string(a + 1) : rawClip.name;
    // Clips named walk, walk, walk become walk, walk 2 and walk 3: the counter goes up before it
    // is read for the suffix.
    if (clipNames[clip.name]++ > 0) clip.name += " " + std::to_string(clipNames[clip.name]);
    const std::string where = ClipWhere(raw.source, clip.name);
    if (rawClip.tooManyKeys) {
      Fail(where, "more than " + std::to_string(kMaxClipKeys) + " keys in one clip");
    }
    size_t keys = 0, normalised = 0, beyond = 0;
    std::set<std::pair<std::string, int>> keyed;
    for (size_t c = 0; c < rawClip.channels.size(); ++c) {
      ChannelRecord channel = rawClip.channels[c];
      const std::string at = ChannelWhere(where, c, channel);
      if (nodes.count(channel.target) == 0) Fail(at, "the file has no node of that name");
      // The count test above has shown that the name is there, so this lookup adds no entry to
      // nodes.
      if (nodes[channel.target] > 1) {
        Fail(at, "the file has " + std::to_string(nodes[channel.target]) +
                     " nodes of that name, and channels find their node by name");
      }
      if (!keyed.emplace(channel.target, static_cast<int>(channel.property)).second) {
        Fail(at, "a second channel of that node and property");
      }
      // This has to come before the loop below, which divides each rotation by its length.
      const std::string fault = ChannelFault(channel);
      if (!fault.empty()) Fail(at, fault);
      if (channel.property == ClipProperty::kRotation) {
        // A cubic spline's tangents are no rotations: only its values are.
        const size_t groups = GroupsPerKey(channel.interpolation), value = groups == 3 ? 1 : 0;
        for (size_t k = 0; k < channel.times.size(); ++k) {
          // A group is four numbers: key 2 starts at 2 * 4 = 8 with one group per key, and at (2 *
          // 3 + 1) * 4 = 28 in a cubic spline, whose middle group is the value.
          double* q = channel.values.data() + (k * groups + value) * 4;
          const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
          // Every rotation is divided, but only those more than 1e-6 off unit length are counted
          // for the note.
          if (std::fabs(n - 1.0) > 1e-6) ++normalised;
          for (int i = 0; i < 4; ++i) q[i] /= n;
        }
      }
      keys += channel.times.size();
      if (channel.times.back() > rawClip.statedDuration * (1.0 + 1e-12)) ++beyond;
      clip.duration = std::max(clip.duration, channel.times.back());
      clip.channels.push_back(std::move(channel));
    }
    // The later of stated duration and last key wins: keys up to 2.5 s give 2.5 when 2 s is
    // stated, and 3 when 3 s is. A stated duration that is not finite is ignored.
    if (std::isfinite(rawClip.statedDuration) && rawClip.statedDuration > clip.duration) {
      clip.duration = rawClip.statedDuration;
    }
    std::ostringstream detail;
    detail << Quote(clip.name) << ": " << clip.channels.size() << " channels, " << keys << " keys, "
           << clip.duration << " s";
    if (beyond) {
      detail << "; " << beyond << " channels have keys past the clip's stated duration ("
             << rawClip.statedDuration << " s): the duration is raised to the last key";
    }
    if (normalised) detail << "; " << normalised << " rotation keys not of unit length normalised";
    std::map<std::string, int> states;
    for (const std::string& s : rawClip.unkeptStates) ++states[s];
    for (const auto& [state, count] : states) {
      detail << "; " << count << " channels state the motion " << state
             << ", which is not kept: the first and last keys hold";
    }
    Note(report, ImportRule::kClips, detail.str());
    clips.push_back(std::move(clip));
  }
  return clips;
}

void CarryFileClips(SceneRecord& record, ImportReport& report,
                    const std::vector<MotionNode>& fileNodes, const std::vector<ClipRecord>& clips,
                    const std::map<std::string, int>& drivers, const std::string& source) {
  if (clips.empty()) return;
  BuildHostScene(record, source);
  RekeyedClips carried = RekeyOntoHost(clips, fileNodes, drivers);
  // The rest works from carried alone, so the host can be emptied here.
  host::ResetScene();
  for (const ClipRecord& clip : carried.clips) {
    size_t sampled = 0;
    double stray = 0.0;
    for (const BakedTarget& b : carried.baked) {
      if (b.clip != clip.name) continue;
      ++sampled;
      stray = std::max(stray, b.stray);
    }
    std::ostringstream line;
    line << Quote(clip.name) << ": carried onto the scene, " << clip.channels.size() << " channels";
    if (sampled) {
      line << "; " << sampled
           << " objects sampled at their nodes' key times (their new parent path moves), "
              "straying by up to "
           << stray << " (largest matrix difference) between keys";
    } else {
      line << ", key by key";
    }
    Note(report, ImportRule::kClips, line.str());
  }
  // Moved only after the loop, which still reads the clips' names and channels.
  record.clips = std::move(carried.clips);
}

}  // namespace orvane::runner
