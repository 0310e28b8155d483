// Errors in the user's input, and the checks that throw them with a message
// naming what and where.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace orvane::tools {

// A problem with the user's input (a file, a scene, a name, an option): the
// runner prints the message and exits with code 2.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws InputError "where: what".
[[noreturn]] void Fail(const std::string& where, const std::string& what);

// Throws InputError "where: FIELD is INDEX, but there are only LIMIT" unless
// index < limit.
void CheckIndex(unsigned long long index, size_t limit, const std::string& where,
                const std::string& field);

}  // namespace orvane::tools
