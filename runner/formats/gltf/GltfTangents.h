// Tangents for a normal-mapped mesh that has none of its own: a reader
// needs a tangent space to apply a normal map, and one it makes up itself
// need not be the one the map was baked in.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The UV set a normal map of mesh's polygons' materials (indices into
// materials, as MeshAttributesRecord::faceMaterials) reads, when the mesh
// has normals and that UV set but no tangents of its own; -1 otherwise
// (also when no polygon has a normal-mapped material). The first such
// material's set is taken. Linear in the polygons.
long UvSetNeedingTangents(const MeshRecord& mesh, const std::vector<MaterialRecord>& materials);

// A tangent per point of mesh from its points, normals and UV set uvSet (v
// running up), summed over the polygons (as triangle fans) around the
// point: xyz the direction of increasing u made perpendicular to the
// normal, unit length; w the sign that makes normal x tangent point along
// increasing v (a normal map's green, up in the image). Points that a
// writer joins into one vertex (pointsPerCorner: equal place, normal and
// UV) get one tangent from all their polygons. Where the UVs give no
// direction (degenerate or missing), any unit vector perpendicular to the
// normal, w 1. Expects normals and the set to have a value per point.
// Linear in the corners, expected (the joining hashes each point).
std::vector<Eigen::Vector4d> TangentsFromUvs(const MeshRecord& mesh, size_t uvSet);

}  // namespace orvane::runner
