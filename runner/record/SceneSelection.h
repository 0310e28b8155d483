// The selection of a scene record in the host: made from the record, read
// back into one, and made from the command line's options.
#pragma once

#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Replaces the host's selection by the one selection describes, items in
// order. source names the scene in messages. Throws InputError
// "SelectionItemWhere(source, i): ..." for an unknown object, vertices of
// an object that is no mesh, or a vertex index past the mesh's points.
void BuildSelection(const SelectionRecord& selection, const std::string& source);

// The host's current selection. Throws InputError for a selected component
// that BuildSelection did not select (the control face cannot read a
// component's indices).
SelectionRecord RecordSelection();

// Selection options of the command line.
struct SelectionOptions {
  std::vector<std::string> nodes;     // --select NAME
  std::vector<std::string> branches;  // --branch NAME
  std::vector<std::string> vertices;  // --vertices MESH:I,J,...
  bool Empty() const { return nodes.empty() && branches.empty() && vertices.empty(); }
};

// The selection for options: nodes, then branches, then vertex groups, with
// the "Vertex" filter when vertices are given. Throws InputError for a
// --vertices value that is not MESH:I,J,...
SelectionRecord SelectionFromOptions(const SelectionOptions& options);

}  // namespace orvane::runner
