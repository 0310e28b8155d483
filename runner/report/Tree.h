// The host scene's hierarchy as an indented tree of text, for `orvane show`
// and the split report.
#pragma once

#include <cstddef>
#include <string>

namespace orvane::runner {

// How many levels the tree indents; deeper lines are indented as much and
// start with "[level N] ".
constexpr size_t kMaxIndentLevel = 64;

// One line per object below the scene root, indented two spaces per level
// (up to kMaxIndentLevel):
// the name, the kind (chain elements with their chain's root, bones with
// their index), for meshes each envelope's deformers ("envelope: B1 B2", with
// several "envelope 1: B1 B2, envelope 2: B3"). With numbers, global
// positions and bone lengths too. Never fails on a valid scene; iterative,
// so any depth of hierarchy prints. Linear in the lines written.
std::string RenderTree(bool withNumbers);

}  // namespace orvane::runner
