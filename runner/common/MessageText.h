// How the runner's messages and reports word things: counts and lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::runner {

// "1 point", "2 points": n and word, with an "s" unless n is 1.
std::string Plural(size_t n, const char* word);

// "a", "a and b", "a, b and c"; "" for none.
std::string List(const std::vector<std::string>& names);

}  // namespace orvane::runner
