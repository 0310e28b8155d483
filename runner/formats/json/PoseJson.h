// Poses (affine transformations) in scene files.
//
// A pose is written either as {"matrix": [[r00, r01, r02, tx], [r10, r11,
// r12, ty], [r20, r21, r22, tz]]} (rows of the 3x4 affine matrix; a fourth
// row [0, 0, 0, 1] may follow), or as any of {"translation": [x, y, z],
// "rotation": [rx, ry, rz] (degrees: about X, then Y, then Z), "scale":
// [sx, sy, sz]}. Files are saved with the matrix, which keeps every bit.
#pragma once

#include "control/Host.h"
#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// The pose that value describes. Throws InputError (where, field) when it is
// malformed, beyond the range of scene values (kMaxMagnitude), not
// invertible, or so nearly singular that its inverse is beyond that range.
host::Pose ReadPose(const Json& value, const std::string& where, const std::string& field);

// The matrix form of pose.
Json WritePose(const host::Pose& pose);

}  // namespace orvane::runner
