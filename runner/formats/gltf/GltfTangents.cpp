/*
 * Finds whether a mesh needs tangents for a normal map, and computes them from its UVs.
 * UvSetNeedingTangents gives the UV set or -1; a set it returns has a value per point, as do the
 * normals, which is what TangentsFromUvs indexes by. The latter sums the u and v directions of the
 * triangles into shared slots, then makes one tangent per point from its slot.
 */
#include "runner/formats/gltf/GltfTangents.h"

#include <Eigen/Geometry>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

namespace orvane::runner {

namespace {

// Any unit vector perpendicular to n.
Eigen::Vector3d Perpendicular(const Eigen::Vector3d& n) {
  // Crossing n with an axis almost parallel to it would give nearly zero, so Y replaces X once n
  // leans to X: (1,0,0) crossed with Y gives (0,0,1).
  const Eigen::Vector3d axis =
      std::abs(n.x()) < 0.9 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d::UnitY();
  const Eigen::Vector3d t = n.cross(axis);
  return t.norm() > 0.0 ? Eigen::Vector3d(t.normalized()) : Eigen::Vector3d::UnitX();
}

}  // namespace

long UvSetNeedingTangents(const MeshRecord& mesh, const std::vector<MaterialRecord>& materials) {
  const MeshAttributesRecord& a = mesh.attributes;
  const size_t points = mesh.points.size();
  if (!a.tangents.empty() || a.normals.size() != points) return -1;
  std::map<long, bool> seen;
  for (long m : a.faceMaterials) {
    // The range is tested first, and the failed emplace then skips a material already looked at,
    // so each is examined once.
    if (m < 0 || static_cast<size_t>(m) >= materials.size() || !seen.emplace(m, true).second)
      continue;
    const std::optional<TextureUseRecord>& normalMap = materials[m].normalTexture;
    if (!normalMap || normalMap->uvSet < 0) continue;
    const size_t set = static_cast<size_t>(normalMap->uvSet);
    if (set < a.uvSets.size() && a.uvSets[set].values.size() == points) return normalMap->uvSet;
  }
  return -1;
}

std::vector<Eigen::Vector4d> TangentsFromUvs(const MeshRecord& mesh, size_t uvSet) {
  const MeshAttributesRecord& a = mesh.attributes;
  const std::vector<Eigen::Vector2d>& uv = a.uvSets.at(uvSet).values;
  const size_t points = mesh.points.size();
  // The sum each point takes its tangent from: its own, or for corners the
  // one of every corner of the same place, normal and UV.
  std::vector<size_t> sumOf(points);
  std::unordered_map<std::string, size_t> byValues;
  for (size_t p = 0; p < points; ++p) {
    if (!a.pointsPerCorner) {
      sumOf[p] = p;
      continue;
    }
    // Corners are joined when these eight doubles are equal byte for byte; the first such point
    // lends its index as the shared slot.
    const double values[8] = {mesh.points[p].x(), mesh.points[p].y(), mesh.points[p].z(),
                              a.normals[p].x(),   a.normals[p].y(),   a.normals[p].z(),
                              uv[p].x(),          uv[p].y()};
    const std::string key(reinterpret_cast<const char*>(values), sizeof values);
    sumOf[p] = byValues.emplace(key, p).first->second;
  }
  std::vector<Eigen::Vector3d> alongU(points, Eigen::Vector3d::Zero());
  std::vector<Eigen::Vector3d> alongV(points, Eigen::Vector3d::Zero());
  for (const std::vector<long>& polygon : mesh.polygons) {
    // A fan around the first corner: the polygon 0 1 2 3 gives the triangles 0 1 2 and 0 2 3.
    for (size_t k = 1; k + 1 < polygon.size(); ++k) {
      const size_t i0 = polygon[0], i1 = polygon[k], i2 = polygon[k + 1];
      // A negative index turns into a huge unsigned one, so this test drops it too.
      if (i0 >= points || i1 >= points || i2 >= points) continue;
      const Eigen::Vector3d e1 = mesh.points[i1] - mesh.points[i0];
      const Eigen::Vector3d e2 = mesh.points[i2] - mesh.points[i0];
      const Eigen::Vector2d d1 = uv[i1] - uv[i0], d2 = uv[i2] - uv[i0];
      // Twice the signed area of the triangle in UV space. Zero means the UVs span no area, and
      // the divisions below would fail.
      const double r = d1.x() * d2.y() - d2.x() * d1.y();
      if (!(std::abs(r) > 0.0) || !std::isfinite(r)) continue;
      // The directions of increasing u and v on the triangle's plane.
      const Eigen::Vector3d u = (e1 * d2.y() - e2 * d1.y()) / r;
      const Eigen::Vector3d v = (e2 * d1.x() - e1 * d2.x()) / r;
      for (size_t i : {i0, i1, i2}) {
        alongU[sumOf[i]] += u;
        alongV[sumOf[i]] += v;
      }
    }
  }
  std::vector<Eigen::Vector4d> tangents(points);
  for (size_t p = 0; p < points; ++p) {
    const double length = a.normals[p].norm();
    const Eigen::Vector3d n = length > 0.0 && std::isfinite(length)
                                  ? Eigen::Vector3d(a.normals[p] / length)
                                  : Eigen::Vector3d::UnitZ();
    const Eigen::Vector3d& u = alongU[sumOf[p]];
    // Takes out the part along the normal: for u (1,0,1) and n (0,0,1), t is (1,0,0).
    Eigen::Vector3d t = u - n * n.dot(u);
    // The limit scales with u, so that a rounding remnant of a u parallel to the normal is not
    // taken for a direction.
    const bool found = t.allFinite() && t.norm() > 1e-12 * std::max(1.0, u.norm());
    t = found ? Eigen::Vector3d(t.normalized()) : Perpendicular(n);
    // With n along Z and t along X, n x t is Y; a v sum along -Y therefore gives w -1.
    const double w = found && n.cross(t).dot(alongV[sumOf[p]]) < 0.0 ? -1.0 : 1.0;
    tangents[p] = Eigen::Vector4d(t.x(), t.y(), t.z(), w);
  }
  return tangents;
}

}  // namespace orvane::runner
