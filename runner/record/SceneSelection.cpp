/*
 * Turns a selection record into the host's live selection, reads that selection back into a
 * record, and builds a record from command-line options. BuildSelection keeps the subcomponent and
 * indices of each vertex group it selects in a list that lives as long as the process.
 * RecordSelection looks selected components up in that list, so it can give back only vertex
 * groups from the latest BuildSelection call. SelectionFromOptions uses neither the host nor the
 * list.
 */
#include "runner/record/SceneSelection.h"

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

namespace {

// The vertex groups BuildSelection selected in the current scene: the
// control face gives no way to read a subcomponent's indices back.
struct ComponentRecord {
  XSI::CRef subcomponent;
  std::vector<long> indices;
};
std::vector<ComponentRecord>& Components() {
  static std::vector<ComponentRecord> records;
  return records;
}

}  // namespace

void BuildSelection(const SelectionRecord& selection, const std::string& source) {
  // The list is emptied along with the host's selection, so that RecordSelection cannot match a
  // group of an earlier one. Both go before any item is checked: when an item fails, the old
  // selection is gone and the items before it stay selected.
  Components().clear();
  host::ClearSelection();
  host::SetSelectionFilter(selection.filter);
  for (size_t i = 0; i < selection.items.size(); ++i) {
    const SelectionItemRecord& item = selection.items[i];
    const std::string at = SelectionItemWhere(source, i);
    XSI::CRef ref = host::Find(item.name);
    if (!host::Exists(ref) || !XSI::X3DObject(ref).IsValid()) {
      Fail(at, "unknown object " + Quote(item.name) + ": no object has that full name");
    }
    if (!item.vertices) {
      host::Select(ref, item.branch);
      continue;
    }
    if (host::TypeOf(ref) != kMeshType)
      Fail(at, Quote(item.name) + " is no mesh: it has no vertices");
    const size_t count = host::Points(ref).size();
    for (long v : *item.vertices) {
      // The cast turns a negative index into a huge one (-1 becomes 18446744073709551615), so a
      // check against the upper bound covers it too. All indices of an item are checked before its
      // group is selected.
      CheckIndex(static_cast<unsigned long long>(v), count, at, "a vertex index");
    }
    XSI::CRef sub = host::SelectComponents(ref, XSI::siVertexID, *item.vertices);
    Components().push_back({sub, *item.vertices});
  }
}

SelectionRecord RecordSelection() {
  SelectionRecord selection;
  selection.filter = host::SelectionFilter();
  for (const host::SelectedItem& item : host::SelectionItems()) {
    if (XSI::X3DObject(item.ref).IsValid()) {
      selection.items.push_back({host::FullName(item.ref), item.branch, std::nullopt});
      continue;
    }
    const ComponentRecord* record = nullptr;
    for (const ComponentRecord& r : Components()) {
      if (r.subcomponent == item.ref) record = &r;
    }
    if (!record) {
      throw InputError("cannot save the selection: it holds components the runner did not select");
    }
    selection.items.push_back({host::FullName(host::Parent(item.ref)), false, record->indices});
  }
  return selection;
}

SelectionRecord SelectionFromOptions(const SelectionOptions& options) {
  SelectionRecord selection;
  for (const std::string& name : options.nodes)
    selection.items.push_back({name, false, std::nullopt});
  for (const std::string& name : options.branches)
    selection.items.push_back({name, true, std::nullopt});
  for (const std::string& given : options.vertices) {
    const std::string where = "--vertices " + given;
    // The last colon splits the value, so the mesh's name may hold colons itself: "a:b:1,2" gives
    // mesh "a:b" and indices 1 and 2.
    size_t colon = given.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == given.size()) {
      throw InputError(where + ": expected MESH:I,J,... (a mesh's full name and point indices)");
    }
    std::vector<long> indices;
    size_t start = colon + 1;
    // With <= a trailing comma still gets one more round: for "M:1," start reaches 4, the size,
    // number is empty and the value is refused.
    while (start <= given.size()) {
      size_t comma = given.find(',', start);
      std::string number =
          given.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // Digits only rules out signs and spaces, and nine digits at most (999999999) fit a 32-bit
      // long, so std::stol cannot overflow.
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
          number.size() > 9) {
        throw InputError(where + ": " + Quote(number) + " is no point index");
      }
      indices.push_back(std::stol(number));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    selection.items.push_back({given.substr(0, colon), false, indices});
  }
  selection.filter = options.vertices.empty() ? "object" : "Vertex";
  return selection;
}

}  // namespace orvane::runner
