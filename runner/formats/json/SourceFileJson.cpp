/*
 * Turns a SourceFileRecord into a JSON object and back. A member with nothing in it is left out on
 * writing, and on reading an absent member leaves its field as a new record has it. Reading goes
 * member by member, checks that a value is an object or array before looping over it, and stops at
 * the first fault.
 */
#include "runner/formats/json/SourceFileJson.h"

#include "runner/common/MessageText.h"
#include "runner/formats/json/JsonValues.h"

namespace orvane::runner {

bool SourceFileEmpty(const SourceFileRecord& file) {
  // The same four tests guard the members in WriteSourceFile, so true means it would give {}; a
  // new field needs its test in both.
  return !file.unitInMetres && file.fileNames.empty() && file.added.empty() && file.order.empty();
}

Json WriteSourceFile(const SourceFileRecord& file) {
  Json out = Json::object();
  if (file.unitInMetres) out["unitInMetres"] = *file.unitInMetres;
  if (!file.fileNames.empty()) {
    Json names = Json::object();
    for (const auto& [host, name] : file.fileNames) names[host] = name;
    out["names"] = names;
  }
  if (!file.added.empty()) {
    Json added = Json::array();
    for (const std::string& name : file.added) added.push_back(name);
    out["added"] = added;
  }
  if (!file.order.empty()) out["order"] = file.order;
  return out;
}

SourceFileRecord ReadSourceFile(const Json& value, const std::string& source) {
  const std::string where = source + ": \"file\"";
  CheckObject(value, where, "\"file\"", {"unitInMetres", "names", "added", "order"});
  SourceFileRecord file;
  if (const Json* unit = Member(value, "unitInMetres")) {
    const double metres = ReadNumber(*unit, where, "\"unitInMetres\"");
    // The negated test also catches NaN, which a plain metres <= 0.0 would let through.
    if (!(metres > 0.0)) Fail(where, "\"unitInMetres\" must be above 0");
    file.unitInMetres = metres;
  }
  if (const Json* names = Member(value, "names")) {
    if (!names->is_object()) Fail(where, "\"names\" must map scene names to the file's names");
    for (const auto& [host, name] : names->items()) {
      file.fileNames[host] = ReadString(name, where, "the file's name of " + Quote(host));
    }
  }
  if (const Json* added = Member(value, "added")) {
    if (!added->is_array()) Fail(where, "\"added\" must be an array of names");
    for (const Json& name : *added) file.added.insert(ReadString(name, where, "an added name"));
  }
  if (const Json* order = Member(value, "order")) {
    if (!order->is_array()) Fail(where, "\"order\" must be an array of names");
    // Appended in the array's sequence, repeats included, whereas added takes its names by insert.
    for (const Json& name : *order)
      file.order.push_back(ReadString(name, where, "a name in order"));
  }
  return file;
}

}  // namespace orvane::runner
