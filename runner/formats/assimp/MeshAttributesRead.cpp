/*
 * Copies an assimp mesh's per-point attributes into a record, checking that the values are finite.
 * Each attribute goes through Read, whose empty result means that the attribute is left out, and
 * what is lost is listed in notCarried. Colours are copied as they come; ColoursFromSrgb is a
 * separate step over the finished record, to be run once, since a second run would convert the
 * values again.
 */
#include "runner/formats/assimp/MeshAttributesRead.h"

#include <assimp/mesh.h>

#include <cmath>

#include "runner/common/MessageText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

namespace {

Eigen::Vector3d Vector(const aiVector3D& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

// Values for every point, or none when one is not finite.
template <typename T, typename Convert>
std::vector<T> Read(const aiMesh& mesh, const Convert& convert, const std::string& what,
                    const std::string& meshName, std::vector<std::string>& notCarried) {
  std::vector<T> values;
  values.reserve(mesh.mNumVertices);
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    values.push_back(convert(v));
    // One bad value drops the whole attribute, as the record needs a value for every point; only
    // the first bad point is named.
    if (!values.back().allFinite()) {
      notCarried.push_back(what + ": mesh " + Quote(meshName) + ", point " + std::to_string(v) +
                           " is not finite");
      return {};
    }
  }
  return values;
}

// The sRGB transfer function's inverse: an encoded channel value in 0..1
// to its linear value; values outside 0..1 are mirrored or extended the
// same way, so that nothing is clamped.
double LinearOfSrgb(double c) {
  // The curve is applied to the size and the sign put back, so 0.5 gives about 0.214 and -0.5
  // about -0.214.
  const double a = std::abs(c);
  const double linear = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(linear, c);
}

}  // namespace

void ColoursFromSrgb(MeshAttributesRecord& attributes) {
  for (ColorSetRecord& set : attributes.colorSets) {
    for (Eigen::Vector4d& c : set.values) {
      // Stops before index 3, the alpha.
      for (int k = 0; k < 3; ++k) c[k] = LinearOfSrgb(c[k]);
    }
  }
}

MeshAttributesRecord ReadMeshAttributes(const aiMesh& mesh, const std::string& meshName,
                                        std::vector<std::string>& notCarried) {
  MeshAttributesRecord a;
  if (mesh.mNormals) {
    a.normals = Read<Eigen::Vector3d>(
        mesh, [&](unsigned v) { return Vector(mesh.mNormals[v]); }, "normals", meshName,
        notCarried);
  }
  // The normals and bitangents are needed as well, because the sign in w is worked out from all
  // three.
  if (mesh.mNormals && mesh.mTangents && mesh.mBitangents) {
    a.tangents = Read<Eigen::Vector4d>(
        mesh,
        [&](unsigned v) {
          const Eigen::Vector3d n = Vector(mesh.mNormals[v]), t = Vector(mesh.mTangents[v]);
          // With normal (0,0,1) and tangent (1,0,0) the cross product is (0,1,0), so a bitangent
          // of (0,-1,0) gives -1. A product of exactly zero counts as +1.
          const double side = n.cross(t).dot(Vector(mesh.mBitangents[v])) < 0.0 ? -1.0 : 1.0;
          return Eigen::Vector4d(t.x(), t.y(), t.z(), side);
        },
        "tangents", meshName, notCarried);
  }
  // Stops at the first empty channel, so a set's place in uvSets equals its channel number in
  // assimp.
  for (unsigned s = 0; s < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh.mTextureCoords[s]; ++s) {
    UvSetRecord set;
    if (mesh.HasTextureCoordsName(s)) set.name = mesh.GetTextureCoordsName(s)->C_Str();
    set.values = Read<Eigen::Vector2d>(
        mesh,
        [&](unsigned v) {
          return Eigen::Vector2d(mesh.mTextureCoords[s][v].x, mesh.mTextureCoords[s][v].y);
        },
        "texture coordinates", meshName, notCarried);
    if (mesh.mNumUVComponents[s] > 2) {
      notCarried.push_back("texture coordinates: mesh " + Quote(meshName) + ", set " +
                           std::to_string(s) + ": the third coordinate (w)");
    }
    if (set.values.empty()) break;  // later sets would change their numbers
    a.uvSets.push_back(std::move(set));
  }
  for (unsigned s = 0; s < AI_MAX_NUMBER_OF_COLOR_SETS && mesh.mColors[s]; ++s) {
    ColorSetRecord set;
    set.values = Read<Eigen::Vector4d>(
        mesh,
        [&](unsigned v) {
          const aiColor4D& c = mesh.mColors[s][v];
          return Eigen::Vector4d(c.r, c.g, c.b, c.a);
        },
        "vertex colours", meshName, notCarried);
    // As with the texture coordinates, a dropped set ends the list so that no later set takes its
    // number.
    if (set.values.empty()) break;
    a.colorSets.push_back(std::move(set));
  }
  for (unsigned m = 0; m < mesh.mNumAnimMeshes; ++m) {
    const aiAnimMesh& target = *mesh.mAnimMeshes[m];
    const std::string name = target.mName.C_Str();
    // The reads below run over the mesh's point count, so a shorter target would be read past its
    // end.
    if (target.mNumVertices != mesh.mNumVertices) {
      notCarried.push_back("morph targets: mesh " + Quote(meshName) + ", target " + Quote(name) +
                           " has another number of points");
      continue;
    }
    MorphTargetRecord morph;
    morph.name = name;
    morph.weight = target.mWeight;
    // A target without points of its own borrows the mesh's, which makes its offsets all zero and
    // lets one that changes only normals be kept.
    const aiVector3D* points = target.mVertices ? target.mVertices : mesh.mVertices;
    morph.positions = Read<Eigen::Vector3d>(
        mesh,
        [&](unsigned v) -> Eigen::Vector3d {
          return Vector(points[v]) - Vector(mesh.mVertices[v]);
        },
        "morph targets", meshName, notCarried);
    // Normals are stored as differences too, so they need the mesh's own to subtract from.
    if (target.mNormals && mesh.mNormals) {
      morph.normals = Read<Eigen::Vector3d>(
          mesh,
          [&](unsigned v) -> Eigen::Vector3d {
            return Vector(target.mNormals[v]) - Vector(mesh.mNormals[v]);
          },
          "morph target normals", meshName, notCarried);
    }
    if (target.mTangents) {
      notCarried.push_back("morph target tangents: mesh " + Quote(meshName) + ", target " +
                           Quote(name));
    }
    // A target needs finite offsets and a finite weight; its normals may be empty.
    if (morph.positions.empty() || !std::isfinite(morph.weight)) continue;
    a.morphTargets.push_back(std::move(morph));
  }
  return a;
}

}  // namespace orvane::runner
