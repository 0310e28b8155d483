// A build without npm has no page: --html says so and writes nothing.
#include "runner/report/PageBundle.h"

namespace orvane::runner {

bool HasPageBundle() { return false; }

std::string_view PageHead() { return {}; }

std::string_view PageTail() { return {}; }

}  // namespace orvane::runner
