// The picture of a split: before and after side by side, each in a front
// view (X right, Y up) and a side view (Z right, Y up), before and after to
// one scale.
#pragma once

#include <string>

#include "runner/report/SceneCapture.h"

namespace orvane::runner {

// An SVG document: each chain in its own colour (a chain keeps its colour
// from before to after when its root keeps its full name), bones as thick
// lines with their names, joints as rings, roots as squares, effectors as
// diamonds, nulls as crosses, and mesh points as dots in the colour of the
// chain of their heaviest deformer over all their envelopes (grey for other
// deformers). A legend
// under each side lists its chains. Never fails.
std::string RenderSvg(const SceneCapture& before, const SceneCapture& after);

}  // namespace orvane::runner
