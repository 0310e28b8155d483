#include "runner/record/NameCheck.h"

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

// The host says which names it keeps as given; the message says what it
// would change, from the first byte where its form differs.
void CheckName(const std::string& name, const std::string& where) {
  if (name.empty()) Fail(where, "a name must not be empty");
  if (name == kSceneRootName) Fail(where, Quote(kSceneRootName) + " is the scene root's name");
  const std::string legal = host::LegalName(name);
  if (legal == name) return;
  size_t at = 0;
  while (at < name.size() && at < legal.size() && name[at] == legal[at]) ++at;
  const unsigned char c = at < name.size() ? static_cast<unsigned char>(name[at]) : 0;
  if (c == '.') Fail(where, "the name " + Quote(name) + " has a '.', which separates models");
  if (c < 0x20 || c == 0x7f) Fail(where, "the name " + Quote(name) + " has a control character");
  Fail(where, "the name " + Quote(name) + " is not valid UTF-8");
}

}  // namespace orvane::runner
