#include "runner/record/SceneNames.h"

#include <queue>
#include <unordered_map>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

std::string DidYouMean(const std::string& name, const std::map<std::string, NameOwner>& declared) {
  std::string hint;
  for (const auto& [full, unused] : declared) {
    if (full.size() > name.size() &&
        full.compare(full.size() - name.size() - 1, std::string::npos, "." + name) == 0) {
      hint = " (did you mean " + Quote(full) + "?)";
    }
  }
  return hint;
}

SceneNames ResolveNames(const SceneRecord& record, const std::string& source) {
  const std::vector<ObjectRecord>& objects = record.objects;
  const size_t count = objects.size();
  SceneNames names;
  names.prefix.resize(count);
  names.fullName.resize(count);
  std::vector<bool> done(count, false);

  // The objects waiting for each parent's full name, in record order.
  std::unordered_map<std::string, std::vector<size_t>> waiting;
  // Placed in the order of (pass, index): the pass an object is placed in
  // is its parent's when the parent comes earlier in the record, else the
  // one after; so the order is that of passes over the record, each placing
  // every object whose parent is placed by then.
  using Key = std::pair<size_t, size_t>;  // pass, index
  std::priority_queue<Key, std::vector<Key>, std::greater<Key>> ready;
  for (size_t i = 0; i < count; ++i) {
    if (objects[i].parent.empty()) {
      ready.push({0, i});
    } else {
      waiting[objects[i].parent].push_back(i);
    }
  }
  auto declare = [&](const std::string& fullName, size_t i, bool isModel, const std::string& where,
                     size_t pass) {
    if (names.declared.count(fullName)) {
      Fail(where, "the name " + Quote(fullName) + " is used twice (names are unique in a model)");
    }
    names.declared[fullName] = {i, isModel, isModel ? fullName + "." : names.prefix[i]};
    auto it = waiting.find(fullName);
    if (it == waiting.end()) return;
    for (size_t child : it->second) ready.push({child > i ? pass : pass + 1, child});
    waiting.erase(it);
  };
  while (!ready.empty()) {
    auto [pass, i] = ready.top();
    ready.pop();
    const ObjectRecord& o = objects[i];
    const std::string where = ObjectWhere(source, o.name);
    if (!o.parent.empty()) {
      const NameOwner& parent = names.declared.at(o.parent);
      names.prefix[i] = parent.isModel ? parent.prefix : names.prefix[parent.object];
    }
    names.fullName[i] = names.prefix[i] + o.name;
    declare(names.fullName[i], i, o.kind == ObjectKind::kModel, where, pass);
    if (o.kind == ObjectKind::kChain) {
      for (const ElementRecord& b : o.chain.bones) {
        if (!b.name.empty())
          declare(names.prefix[i] + b.name, i, false, ElementWhere(where, true, b.name), pass);
      }
      const ElementRecord& e = o.chain.effector;
      if (!e.name.empty())
        declare(names.prefix[i] + e.name, i, false, ElementWhere(where, false, e.name), pass);
    }
    done[i] = true;
    names.order.push_back(i);
  }
  // What is left waits for a parent that never came: follow the parents
  // up from the first such object, through the objects left (by their own
  // names and their chain elements'), to the one whose parent is missing,
  // or round a loop.
  std::unordered_map<std::string, size_t> left;  // a left object's or element's name
  for (size_t i = 0; i < count; ++i) {
    if (done[i]) continue;
    const ObjectRecord& o = objects[i];
    left.emplace(o.name, i);
    for (const ElementRecord& b : o.chain.bones) left.emplace(b.name, i);
    left.emplace(o.chain.effector.name, i);
  }
  std::vector<bool> seen(count, false);
  for (size_t i = 0; i < count; ++i) {
    if (done[i]) continue;
    size_t at = i;
    while (true) {
      const ObjectRecord& o = objects[at];
      const std::string where = ObjectWhere(source, o.name);
      seen[at] = true;
      const std::string last = o.parent.substr(o.parent.rfind('.') + 1);
      auto up = left.find(last);
      if (up == left.end() || last.empty()) {
        Fail(where, "the parent " + Quote(o.parent) + " does not exist" +
                        DidYouMean(o.parent, names.declared));
      }
      if (seen[up->second]) {
        // The walk came back to an object it passed: that one is in the loop.
        const ObjectRecord& inLoop = objects[up->second];
        Fail(ObjectWhere(source, inLoop.name),
             "its parent " + Quote(inLoop.parent) +
                 " is among its own descendants (the parents loop)");
      }
      at = up->second;
    }
  }
  return names;
}

}  // namespace orvane::runner
