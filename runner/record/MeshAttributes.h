// What a mesh carries beside its points and polygons: normals, tangents,
// texture coordinate sets, colour sets, morph targets and each polygon's
// material. Values are per point, in the mesh's own space, as the points
// are: a file that gives one point per face corner (FBX through assimp)
// keeps one point per corner here (pointsPerCorner), and the glTF writer
// joins corners that agree in everything into one vertex.
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

namespace orvane::runner {

// One texture coordinate set: (u, v) per point, v running up from the
// image's bottom edge (the convention of FBX, Collada and assimp; glTF's v
// runs down and the glTF writer turns it).
struct UvSetRecord {
  std::string name;  // as the file names it; may be empty
  std::vector<Eigen::Vector2d> values;
};

// One vertex colour set: linear RGBA per point, alpha 1 where the file has
// none.
struct ColorSetRecord {
  std::string name;
  std::vector<Eigen::Vector4d> values;
};

// A morph target (blend shape): what it adds to each point at full weight.
struct MorphTargetRecord {
  std::string name;
  double weight = 0.0;                     // the mesh's default weight of it
  std::vector<Eigen::Vector3d> positions;  // per point, added to the point
  std::vector<Eigen::Vector3d> normals;    // per point, added to the normal; may be empty
};

struct MeshAttributesRecord {
  std::string meshName;  // the file's name of the mesh data; empty: the object's
  // The reader gave a point per face corner (assimp's FBX, Collada and X
  // readers): the glTF writer joins points equal in everything it writes
  // into one vertex. Otherwise (glTF, scene files) each point is a vertex.
  bool pointsPerCorner = false;
  std::vector<Eigen::Vector3d> normals;   // per point, or empty
  std::vector<Eigen::Vector4d> tangents;  // per point (xyz, w = bitangent sign), or empty
  std::vector<UvSetRecord> uvSets;        // in the file's order of sets
  std::vector<ColorSetRecord> colorSets;
  std::vector<MorphTargetRecord> morphTargets;
  // Per polygon, an index into SceneRecord::content.materials, -1 for none;
  // empty: no polygon has a material.
  std::vector<long> faceMaterials;
};

// True when attributes holds nothing.
bool Empty(const MeshAttributesRecord& attributes);

}  // namespace orvane::runner
