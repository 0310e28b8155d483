/*
 * Turns a failed check on user input into an InputError whose text puts the place before the
 * problem; CheckIndex reports through Fail.
 */
#include "tools/InputError.h"

namespace orvane::tools {

void Fail(const std::string& where, const std::string& what) {
  throw InputError(where + ": " + what);
}

void CheckIndex(unsigned long long index, size_t limit, const std::string& where,
                const std::string& field) {
  if (index >= limit) {
    Fail(where,
         field + " is " + std::to_string(index) + ", but there are only " + std::to_string(limit));
  }
}

}  // namespace orvane::tools
