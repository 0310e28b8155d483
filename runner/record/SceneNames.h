// The full names of a scene record's objects and the order that puts every
// parent before its children.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// What a full name of a record stands for.
struct NameOwner {
  size_t object = 0;  // the index of the object that declares it (a chain for its elements)
  bool isModel = false;
  std::string prefix;  // the namespace its own children's names go into
};

struct SceneNames {
  // Every object's index, parents before children. Objects whose parent
  // is already placed come in record order; the others follow once their
  // parent is placed, as repeated passes over the record would place them.
  std::vector<size_t> order;
  std::vector<std::string> prefix;            // per object: "" or its model's full name and "."
  std::vector<std::string> fullName;          // per object
  std::map<std::string, NameOwner> declared;  // every full name: objects and chain elements
};

// Resolves the record's names. Throws InputError naming the object (as
// ObjectWhere(source, name) and ElementWhere) when a full name is used
// twice, when a parent does not exist (with a "did you mean" hint when a
// longer full name ends with it) or when the parents loop. Not constant
// time: O(n log n) in the number of objects and elements.
SceneNames ResolveNames(const SceneRecord& record, const std::string& source);

// " (did you mean \"FULL\"?)" for the last full name of declared, in
// sorted order, that ends with "." and name; "" when there is none.
std::string DidYouMean(const std::string& name, const std::map<std::string, NameOwner>& declared);

}  // namespace orvane::runner
