// Writing a record's mesh as a glTF mesh with every attribute it carries:
// the points joined into vertices, one primitive per material.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A skin's influences per point, as glTF stores them: sets of four joints
// and weights, point-major (point p's set s starts at (p * sets + s) * 4).
struct PointInfluences {
  size_t sets = 0;
  std::vector<uint16_t> joints;
  std::vector<float> weights;
};

// Appends mesh to model as a mesh named name and returns its index. Every
// point is written as float32 at pointPose (positions, morph target offsets
// and tangents by its linear part, normals by its inverse transpose, unit
// length), with its normal, tangent, UV sets (v turned to glTF's, running
// down), colour sets, morph targets (their names in the mesh's extras as
// "targetNames", their weights as the mesh's) and influences. For a mesh of
// pointsPerCorner, points whose written values all agree are one vertex;
// otherwise each point is the vertex of its index. The polygons are triangulated as fans, one
// primitive per material of faceMaterials (an index into materials, which are model's first
// materials; others none), all sharing the vertices. A mesh with normals but no tangents whose
// material has a normal map gets tangents from that map's UV set (GltfTangents.h). An attribute
// whose count is not the points' is left out.
// Linear in the points and corners, expected (the joining hashes each point's values).
int AddMeshWithAttributes(tinygltf::Model& model, const std::string& name, const MeshRecord& mesh,
                          const PointInfluences* influences, const PoseValue& pointPose,
                          const std::vector<MaterialRecord>& materials);

}  // namespace orvane::runner
