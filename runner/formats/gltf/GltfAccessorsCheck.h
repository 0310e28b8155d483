// The accessors that a glTF file's mesh primitives and skins use, checked
// against the format's rules for their layout, where a reader would read
// past what they hold or read them as something else.
#pragma once

#include <tiny_gltf.h>

#include <string>

namespace orvane::runner {

// Checks, for each primitive of each mesh (attributes in name order, then
// its indices) and then each skin's inverse bind matrices, the accessor it
// uses: its type and component type against what glTF allows there
// (POSITION, NORMAL VEC3 float; TANGENT VEC4 float; TEXCOORD_n VEC2 and
// COLOR_n VEC3/VEC4 float or normalized unsigned byte/short; JOINTS_n VEC4
// unsigned byte/short; WEIGHTS_n VEC4 float or normalized unsigned
// byte/short; indices SCALAR unsigned byte/short/int; inverse bind matrices
// MAT4 float); its offset, and its view's, a multiple of its component's
// size; its view's byteStride not below one element's size. The first fault
// throws InputError "source: mesh "M", primitive P, attribute A: ..." (or
// "skin "S": inverse bind matrices: ..."; a mesh or skin without a name is
// given by its index). Attributes of other names, and an accessor index
// past the accessors, are left to the file's reader. Linear in primitives.
void CheckGltfAccessors(const tinygltf::Model& model, const std::string& source);

}  // namespace orvane::runner
