// An FBX file's clips at the file's own times: assimp's FBX reader moves
// every key of an animation stack by the stack's stated start (LocalStart),
// so that its clip starts at 0; the start is read from the file itself and
// put back.
#pragma once

#include <string>

#include "runner/formats/rig/RawRig.h"

namespace orvane::runner {

// Reads the FBX file in bytes (binary, or the ASCII form) for each
// AnimationStack's LocalStart and LocalStop, and, for each clip of raw
// (which ReadRawRig made of the same file) named as assimp names the stack
// (its name without the "AnimStack" class), whose stack states a start or
// a stop, adds the start to every key time and to the stated duration,
// each rounded to the file's ticks (1/46186158000 s).
// A stack with neither keeps assimp's times (assimp then moves its keys by
// the earliest, which only the file's curves tell). Bytes that are no FBX
// document, a stack named twice or a start that is not finite leave the
// clips as they were. Never fails. Linear in the size of the bytes, and
// walks the binary form's nodes without recursion.
void RestoreFbxClipStarts(const std::string& bytes, RawRig& raw);

}  // namespace orvane::runner
