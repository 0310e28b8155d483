// Small skinned rigs written with tinygltf, each carrying one thing beside
// the skin that a rig file's round trip must keep: two UV sets, vertex
// colours, a textured material with an embedded image, a normal map, a
// camera, a light, a morph target, extensions and extras. Every one is the
// same three-joint chain A-B-C with a mesh "Skin" of nine points (three per
// joint), so that a split at B is always possible.
#pragma once

#include <tiny_gltf.h>

#include <Eigen/Core>
#include <string>

namespace orvane::runner {

// The chain and its mesh, nothing else.
tinygltf::Model PlainAttributeRig();
// TEXCOORD_0 and TEXCOORD_1, different at every point.
tinygltf::Model RigWithTwoUvSets();
// COLOR_0 (RGBA floats), different at every point.
tinygltf::Model RigWithVertexColours();
// A material of every factor (base colour, metallic, roughness, emissive,
// MASK with its cut-off, double-sided) and a base colour texture whose PNG
// image is embedded in the buffer, with a sampler of its own.
tinygltf::Model RigWithTexturedMaterial();
// Normals, tangents, UVs and a material with a normal map (scale 0.5) and
// an occlusion map (strength 0.7) on the second UV set.
tinygltf::Model RigWithNormalMap();
// RigWithNormalMap's rig whose texture references transform their UVs
// (KHR_texture_transform): a base colour texture moved, turned and scaled,
// the normal map scaled and reading the second UV set instead of the first,
// the occlusion map only moved.
tinygltf::Model RigWithTextureTransforms();
// A flat mesh in the z = 0 plane along the chain A-B-C (each point
// skinned to its nearest joint), normals +z, no tangents, and a material
// with a normal map on TEXCOORD_0, whose (u, v) with v running up as in
// the image are uvOfPlace * (x, y) at every point.
tinygltf::Model RigWithNormalMapAndNoTangents(const Eigen::Matrix2d& uvOfPlace);
// GltfRig::MovedArmature's rig whose one mesh "BodyMesh" has two
// primitives sharing the points: the first triangles of material "Skin",
// the rest of material "Cloth".
tinygltf::Model RigWithTwoMaterialsInOneMesh();
// A node "Eye" under A with a perspective camera.
tinygltf::Model RigWithCamera();
// A node "Sun" with a spot light (KHR_lights_punctual).
tinygltf::Model RigWithLight();
// Normals and a morph target "Smile" moving every point and normal, at a
// default weight of 0.25.
tinygltf::Model RigWithMorphTarget();
// Extras and an extension on node A and on a material, extras on the
// asset, and a second scene holding node A.
tinygltf::Model RigWithExtensionsAndExtras();
// A material whose base colour texture is a file beside the rig that does
// not exist ("missing.png").
tinygltf::Model RigWithMissingTexture();

// The bytes of a 1x1 PNG image.
const std::string& TinyPng();

// model as a .glb file, or as a .gltf text with its buffer embedded.
std::string WriteRig(const tinygltf::Model& model, bool binary);

}  // namespace orvane::runner
