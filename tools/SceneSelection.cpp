/*
 * Carries a selection between its JSON form, the host and the command line. ReadSelection replaces
 * the host's selection and notes each vertex group it selects in a list that lives as long as the
 * process; WriteSelection goes the other way and takes the indices of a selected component from
 * that list. A vertex group can therefore be written only if the latest ReadSelection in this
 * process selected it. SelectionFromOptions builds the same JSON shape without asking the host, so
 * unknown names and indices past the mesh's points come to light when ReadSelection gets the
 * value.
 */
#include "tools/SceneSelection.h"

#include "control/Host.h"
#include "tools/Files.h"
#include "tools/JsonRead.h"

namespace orvane::tools {

namespace {

// The vertex groups ReadSelection selected in the current scene: the control
// face gives no way to read a subcomponent's indices back.
struct ComponentRecord {
  XSI::CRef subcomponent;
  std::string mesh;
  std::vector<long> indices;
};
std::vector<ComponentRecord>& Components() {
  static std::vector<ComponentRecord> records;
  return records;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void ReadSelection(const Json& value, const std::string& source) {
  const std::string where = source + ": selection";
  // The records go together with the selection they describe. Clearing comes before the checks, so
  // failing input leaves the selection empty or holding the items before the bad one.
  Components().clear();
  host::ClearSelection();
  CheckObject(value, source, "\"selection\"", {"filter", "items"});
  std::string filter = "object";
  if (const Json* f = Member(value, "filter")) filter = ReadString(*f, where, "\"filter\"");
  if (filter != "object" && filter != "Vertex") {
    Fail(where, "unknown filter " + Quote(filter) + " (known filters: object, Vertex)");
  }
  host::SetSelectionFilter(filter);
  const Json* items = Member(value, "items");
  if (!items) return;
  if (!items->is_array()) Fail(where, "\"items\" must be an array");
  for (size_t i = 0; i < items->size(); ++i) {
    const Json& item = (*items)[i];
    const std::string at = where + " item " + std::to_string(i);
    CheckObject(item, at, "a selection item", {"name", "branch", "vertices"});
    std::string name = ReadString(Required(item, "name", at), at, "\"name\"");
    XSI::CRef ref = host::Find(name);
    if (!host::Exists(ref) || !XSI::X3DObject(ref).IsValid()) {
      Fail(at, "unknown object " + Quote(name) + ": no object has that full name");
    }
    const Json* vertices = Member(item, "vertices");
    if (!vertices) {
      bool branch = false;
      if (const Json* b = Member(item, "branch")) branch = ReadBool(*b, at, "\"branch\"");
      host::Select(ref, branch);
      continue;
    }
    if (Member(item, "branch")) Fail(at, "a vertex selection has no \"branch\"");
    if (host::TypeOf(ref) != "polymsh") Fail(at, Quote(name) + " is no mesh: it has no vertices");
    if (!vertices->is_array()) Fail(at, "\"vertices\" must be an array of point indices");
    // The point count bounds the indices: a mesh of 8 points takes 0 to 7.
    const size_t count = host::Points(ref).size();
    std::vector<long> indices;
    for (const Json& v : *vertices) indices.push_back(ReadIndex(v, count, at, "a vertex index"));
    XSI::CRef sub = host::SelectComponents(ref, XSI::siVertexID, indices);
    // The reference the host returned is the key by which WriteSelection finds the indices again.
    Components().push_back({sub, name, indices});
  }
}

Json WriteSelection() {
  Json items = Json::array();
  for (const host::SelectedItem& item : host::SelectionItems()) {
    if (XSI::X3DObject(item.ref).IsValid()) {
      Json entry{{"name", host::FullName(item.ref)}};
      // Left out when false, which is what ReadSelection assumes without it.
      if (item.branch) entry["branch"] = true;
      items.push_back(entry);
      continue;
    }
    const ComponentRecord* record = nullptr;
    for (const ComponentRecord& r : Components()) {
      // The search runs to the end, so if two records match, the later one wins.
      if (r.subcomponent == item.ref) record = &r;
    }
    if (!record) {
      throw InputError("cannot save the selection: it holds components the runner did not select");
    }
    items.push_back(
        Json{{"name", host::FullName(host::Parent(item.ref))}, {"vertices", record->indices}});
  }
  return Json{{"filter", host::SelectionFilter()}, {"items", items}};
}

Json SelectionFromOptions(const SelectionOptions& options) {
  Json items = Json::array();
  for (const std::string& name : options.nodes) items.push_back(Json{{"name", name}});
  for (const std::string& name : options.branches) {
    items.push_back(Json{{"name", name}, {"branch", true}});
  }
  for (const std::string& given : options.vertices) {
    const std::string where = "--vertices " + given;
    // The last colon splits, so the mesh's name may hold colons itself: a:b:1,2 gives a:b and 1,2.
    size_t colon = given.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == given.size()) {
      throw InputError(where + ": expected MESH:I,J,... (a mesh's full name and point indices)");
    }
    Json indices = Json::array();
    size_t start = colon + 1;
    // The bound includes the size so that a trailing comma brings one more round with an empty
    // number, which is refused: in M:1, the second start is 4, the length of the text.
    while (start <= given.size()) {
      size_t comma = given.find(',', start);
      std::string number =
          given.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // Nine digits, at most 999999999, fit even a 32-bit long, so std::stol cannot overflow; a
      // sign or a space is refused as well.
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
          number.size() > 9) {
        throw InputError(where + ": " + Quote(number) + " is no point index");
      }
      indices.push_back(std::stol(number));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    items.push_back(Json{{"name", given.substr(0, colon)}, {"vertices", indices}});
  }
  return Json{{"filter", options.vertices.empty() ? "object" : "Vertex"}, {"items", items}};
}

}  // namespace orvane::tools
