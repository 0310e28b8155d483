// The selection part of scene files: selected objects (as nodes or
// branches), selected vertices, and the selection filter.
#pragma once

#include <string>
#include <vector>

#include "tools/JsonText.h"

namespace orvane::tools {

// Replaces the host's selection by the one value ({"filter", "items"})
// describes. where names the file in messages. Throws InputError for an
// unknown filter, an unknown object, a vertex index past the mesh's points.
void ReadSelection(const Json& value, const std::string& where);

// The JSON form of the host's current selection. Throws InputError for a
// selected component that ReadSelection did not select (the control face
// cannot read a component's indices).
Json WriteSelection();

// Selection options of the command line.
struct SelectionOptions {
  std::vector<std::string> nodes;     // --select NAME
  std::vector<std::string> branches;  // --branch NAME
  std::vector<std::string> vertices;  // --vertices MESH:I,J,...
  bool Empty() const { return nodes.empty() && branches.empty() && vertices.empty(); }
};

// The selection value for options: nodes, then branches, then vertex groups,
// with the "Vertex" filter when vertices are given. Throws InputError for a
// --vertices value that is not MESH:I,J,...
Json SelectionFromOptions(const SelectionOptions& options);

}  // namespace orvane::tools
