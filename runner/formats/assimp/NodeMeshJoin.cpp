/*
 * Merges the meshes that one node holds into a single mesh. For each node, the meshes held just
 * once in the whole rig are gathered as parts, Joinable decides whether they fit together, and
 * Join builds the merged mesh, which takes the first part's slot. The other parts are only marked
 * during that pass, so mesh indices stay valid until the end, when the list is compacted and every
 * node is renumbered.
 */
#include "runner/formats/assimp/NodeMeshJoin.h"

#include <algorithm>
#include <map>

#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// Needs at least one part and valid indices. It also sets up what Join relies on: morph targets
// can be matched by position, and bones by name alone.
bool Joinable(const RawRig& raw, const std::vector<unsigned>& parts) {
  const RawMesh& first = raw.meshes[parts[0]];
  // Points at offsets inside raw, which must not change while the check runs.
  std::map<std::string, const PoseValue*> offsets;
  for (unsigned m : parts) {
    const RawMesh& mesh = raw.meshes[m];
    if (mesh.bones.empty() != first.bones.empty()) return false;
    if (mesh.attributes.pointsPerCorner != first.attributes.pointsPerCorner) return false;
    const auto& targets = mesh.attributes.morphTargets;
    if (targets.size() != first.attributes.morphTargets.size()) return false;
    // Names are compared place by place, so the same targets in another order keep the meshes
    // apart.
    for (size_t t = 0; t < targets.size(); ++t) {
      if (targets[t].name != first.attributes.morphTargets[t].name) return false;
    }
    for (const RawBone& bone : mesh.bones) {
      // The first offset seen for a name is kept and later ones are compared with it, within a
      // tiny relative tolerance for rounding.
      auto [it, added] = offsets.emplace(bone.name, &bone.offset);
      if (!added && !it->second->matrix().isApprox(bone.offset.matrix(), 1e-12)) return false;
    }
  }
  return true;
}

std::string JoinedName(const RawRig& raw, const std::vector<unsigned>& parts) {
  const std::string& first = raw.meshes[parts[0]].name;
  // The rfind call tests whether the format begins with "glTF"; the length test keeps substr from
  // starting before the name.
  if (raw.format.rfind("glTF", 0) != 0 || first.size() < 2 ||
      first.substr(first.size() - 2) != "-0")
    return first;
  const std::string base = first.substr(0, first.size() - 2);
  // Every part must carry its own number in order: "Body-0" and "Body-1" give "Body", but "Body-0"
  // and "Body-2" keep "Body-0".
  for (size_t i = 0; i < parts.size(); ++i) {
    if (raw.meshes[parts[i]].name != base + "-" + std::to_string(i)) return first;
  }
  return base;
}

// Per point values of every part one after the other, or none (and a line
// in notCarried) when a part has none.
template <typename T, typename Get>
std::vector<T> Joined(const RawRig& raw, const std::vector<unsigned>& parts, const Get& get,
                      const std::string& what, const std::string& name,
                      std::vector<std::string>& notCarried) {
  std::vector<T> out;
  bool any = false, all = true;
  for (unsigned m : parts) {
    const std::vector<T>* values = get(raw.meshes[m].attributes);
    // A list counts only with one value for each point; any other length would shift the values of
    // the parts after it.
    const bool has = values && values->size() == raw.meshes[m].points.size();
    any = any || has;
    all = all && has;
    if (has) out.insert(out.end(), values->begin(), values->end());
  }
  // When no part has the attribute, the empty result is returned without a note, since nothing is
  // lost.
  if (all) return out;
  if (any) {
    notCarried.push_back(what + ": mesh " + Quote(name) +
                         ", which some of its materials' parts have and some not");
  }
  return {};
}

// The named sets (UV or colour) of every part joined set by set, each under
// the first part's name for it, up to the first set that a part lacks.
template <typename Set>
std::vector<Set> JoinedSets(const RawRig& raw, const std::vector<unsigned>& parts,
                            std::vector<Set> MeshAttributesRecord::*sets, const std::string& what,
                            const std::string& name, std::vector<std::string>& notCarried) {
  using Value = typename decltype(Set::values)::value_type;
  const std::vector<Set>& firstSets = raw.meshes[parts[0]].attributes.*sets;
  std::vector<Set> out;
  // Ends at the latest one past the shortest list, where the lambda gives null for some part and
  // Joined returns nothing.
  for (size_t s = 0;; ++s) {
    auto set = [&](const MeshAttributesRecord& r) {
      return s < (r.*sets).size() ? &(r.*sets)[s].values : nullptr;
    };
    Set joined;
    joined.values = Joined<Value>(raw, parts, set, what + std::to_string(s), name, notCarried);
    if (joined.values.empty()) return out;
    // Reaching here means that every part has set s, so the first part's list can be indexed.
    joined.name = firstSets[s].name;
    out.push_back(std::move(joined));
  }
}

RawMesh Join(const RawRig& raw, const std::vector<unsigned>& parts,
             std::vector<std::string>& notCarried) {
  RawMesh joined;
  joined.name = JoinedName(raw, parts);
  const RawMesh& first = raw.meshes[parts[0]];
  MeshAttributesRecord& a = joined.attributes;
  a.meshName = joined.name;
  a.pointsPerCorner = first.attributes.pointsPerCorner;
  std::map<std::string, size_t> boneOf;
  for (unsigned m : parts) {
    const RawMesh& mesh = raw.meshes[m];
    // Taken before this part's points are added: after a first part of 4 points, a face {0,1,2} of
    // the second becomes {4,5,6}.
    const long base = static_cast<long>(joined.points.size());
    joined.points.insert(joined.points.end(), mesh.points.begin(), mesh.points.end());
    for (const std::vector<long>& face : mesh.faces) {
      std::vector<long>& out = joined.faces.emplace_back(face);
      for (long& p : out) p += base;
    }
    const std::vector<long>& materials = mesh.attributes.faceMaterials;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
      // Faces without a usable material list get -1, which keeps faceMaterials in step with faces.
      a.faceMaterials.push_back(materials.size() == mesh.faces.size() ? materials[f] : -1);
    }
    for (const RawBone& bone : mesh.bones) {
      // The map gives a bone's index in the joined mesh; the size passed in is the index a new
      // bone is about to get.
      auto [it, added] = boneOf.emplace(bone.name, joined.bones.size());
      if (added) {
        RawBone& out = joined.bones.emplace_back();
        out.name = bone.name;
        out.offset = bone.offset;
      }
      // Each weight is copied, so raw's own weights keep their point numbers.
      for (RawWeight w : bone.weights) {
        w.point += static_cast<unsigned>(base);
        joined.bones[it->second].weights.push_back(w);
      }
    }
  }
  // If no part gave a material, the list is emptied rather than left full of -1.
  bool anyMaterial = false;
  for (long m : a.faceMaterials) anyMaterial = anyMaterial || m >= 0;
  if (!anyMaterial) a.faceMaterials.clear();
  const std::string& name = joined.name;
  a.normals = Joined<Eigen::Vector3d>(
      raw, parts, [](const MeshAttributesRecord& r) { return &r.normals; }, "normals", name,
      notCarried);
  a.tangents = Joined<Eigen::Vector4d>(
      raw, parts, [](const MeshAttributesRecord& r) { return &r.tangents; }, "tangents", name,
      notCarried);
  a.uvSets = JoinedSets(raw, parts, &MeshAttributesRecord::uvSets, "texture coordinates set ", name,
                        notCarried);
  a.colorSets = JoinedSets(raw, parts, &MeshAttributesRecord::colorSets, "vertex colour set ", name,
                           notCarried);
  // Joinable has checked that every part has the same number of targets, so index t is valid in
  // each; name and weight come from the first part.
  for (size_t t = 0; t < first.attributes.morphTargets.size(); ++t) {
    MorphTargetRecord target;
    target.name = first.attributes.morphTargets[t].name;
    target.weight = first.attributes.morphTargets[t].weight;
    auto positions = [&](const MeshAttributesRecord& r) { return &r.morphTargets[t].positions; };
    auto normals = [&](const MeshAttributesRecord& r) { return &r.morphTargets[t].normals; };
    target.positions = Joined<Eigen::Vector3d>(
        raw, parts, positions, "morph target " + Quote(target.name), name, notCarried);
    target.normals = Joined<Eigen::Vector3d>(
        raw, parts, normals, "morph target normals " + Quote(target.name), name, notCarried);
    if (!target.positions.empty()) a.morphTargets.push_back(std::move(target));
  }
  return joined;
}

}  // namespace

void JoinNodeMeshes(RawRig& raw) {
  // Counts how often each mesh is listed. One shared by several nodes, or listed twice by one, is
  // left alone, as merging it would change the other places that show it.
  std::vector<int> holders(raw.meshes.size(), 0);
  for (const RawNode& node : raw.nodes) {
    for (unsigned m : node.meshes) {
      if (m < holders.size()) ++holders[m];
    }
  }
  std::vector<bool> gone(raw.meshes.size(), false);
  for (RawNode& node : raw.nodes) {
    std::vector<unsigned> parts;
    for (unsigned m : node.meshes) {
      if (m < holders.size() && holders[m] == 1) parts.push_back(m);
    }
    if (parts.size() < 2 || !Joinable(raw, parts)) continue;
    // Built apart from raw and stored afterwards, because Join still reads the first part.
    RawMesh joined = Join(raw, parts, raw.notCarried);
    raw.meshes[parts[0]] = std::move(joined);
    std::vector<unsigned> kept;
    for (unsigned m : node.meshes) {
      const bool joinedAway =
          m != parts[0] && std::find(parts.begin(), parts.end(), m) != parts.end();
      if (joinedAway) {
        gone[m] = true;
      } else {
        kept.push_back(m);
      }
    }
    node.meshes = std::move(kept);
  }
  // With mesh 1 of four gone, the new indices are 0, 1, 1, 2. The entry of a gone mesh is not
  // used, because the one node that listed it has dropped it.
  std::vector<unsigned> newIndex(raw.meshes.size(), 0);
  std::vector<RawMesh> meshes;
  for (size_t m = 0; m < raw.meshes.size(); ++m) {
    newIndex[m] = static_cast<unsigned>(meshes.size());
    if (!gone[m]) meshes.push_back(std::move(raw.meshes[m]));
  }
  raw.meshes = std::move(meshes);
  for (RawNode& node : raw.nodes) {
    for (unsigned& m : node.meshes) {
      if (m < newIndex.size()) m = newIndex[m];
    }
  }
}

}  // namespace orvane::runner
