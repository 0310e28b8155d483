// A raw rig as bytes and back, to hand it from the process that read the
// file to the one that builds the scene.
#pragma once

#include <string>

#include "runner/formats/rig/RawRig.h"

namespace orvane::runner {

// Every field of raw, numbers as their bytes (exact), strings and arrays
// with their lengths first. Linear in the raw rig.
std::string WriteRawRigBytes(const RawRig& raw);

// The raw rig of bytes that WriteRawRigBytes wrote, as it was. Throws
// InputError naming source when the bytes end early or hold more (a child
// that died midway). Linear in the bytes.
RawRig ReadRawRigBytes(const std::string& bytes, const std::string& source);

}  // namespace orvane::runner
