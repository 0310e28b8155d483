// Reading an assimp mesh's attributes beside its points: normals, tangents,
// texture coordinate sets, colour sets and morph targets.
#pragma once

#include <string>
#include <vector>

#include "runner/record/MeshAttributes.h"

struct aiMesh;

namespace orvane::runner {

// mesh's attributes per point, as assimp gives them (its UV sets with v
// running up). A tangent's w is the sign that makes normal x tangent the
// bitangent assimp gives. A morph target holds what it adds to each point
// (assimp gives the target's points whole). faceMaterials is left empty:
// the caller knows which faces it kept. What cannot be carried (a third
// texture coordinate, an attribute that is not finite, a morph target of
// another point count) is appended to notCarried as "what: detail" lines.
// Linear in the mesh's points times its attributes.
MeshAttributesRecord ReadMeshAttributes(const aiMesh& mesh, const std::string& meshName,
                                        std::vector<std::string>& notCarried);

// Turns every colour set of attributes from sRGB-encoded values (what FBX
// and Collada files hold, and assimp gives unchanged) into the linear values
// the record holds, by the sRGB transfer function per red, green and blue
// channel; alpha is linear already and kept. Linear in the colours.
void ColoursFromSrgb(MeshAttributesRecord& attributes);

}  // namespace orvane::runner
