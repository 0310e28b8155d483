/*
 * Rewrites, in the record alone, selected names that are a rig file's own into the host's full
 * names. It collects the names the record's objects and chain elements have, inverts the
 * host-to-file map, and looks each selected name up in both, without asking the host.
 */
#include "runner/record/SourceFileNames.h"

#include <map>
#include <set>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

void ResolveFileNames(SceneRecord& record, const std::string& source) {
  if (record.file.fileNames.empty() || record.selection.items.empty()) return;
  // Every name of an object or element; in a rig file's record, objects
  // lie outside models, so their names are their full names.
  std::set<std::string> hostNames;
  for (const ObjectRecord& o : record.objects) {
    hostNames.insert(o.name);
    for (const ElementRecord& b : o.chain.bones) hostNames.insert(b.name);
    if (o.kind == ObjectKind::kChain) hostNames.insert(o.chain.effector.name);
  }
  std::map<std::string, std::vector<std::string>> byFileName;
  for (const auto& [host, file] : record.file.fileNames) byFileName[file].push_back(host);
  for (size_t i = 0; i < record.selection.items.size(); ++i) {
    std::string& name = record.selection.items[i].name;
    // The host's names go first: a name that is one object's full name and another's file name
    // keeps meaning the former.
    if (hostNames.count(name)) continue;
    auto it = byFileName.find(name);
    if (it == byFileName.end()) continue;
    // Two host names under one file name leave no way to choose; items already renamed by then
    // stay renamed in record.
    if (it->second.size() > 1) {
      std::string candidates;
      for (const std::string& c : it->second)
        candidates += (candidates.empty() ? "" : ", ") + Quote(c);
      Fail(SelectionItemWhere(source, i), "the file's name " + Quote(name) +
                                              " stands for several objects: " + candidates +
                                              "; select one by its name in the scene");
    }
    name = it->second.front();
  }
}

}  // namespace orvane::runner
