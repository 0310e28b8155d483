// Errors in the user's input, and the checks that throw them with a message
// naming what and where.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace orvane::runner {

// A problem with the user's input (a file, a scene, a name, an option): the
// runner prints the message and exits with code 2.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// text with every control character (C0, DEL, C1) and every mark or
// override of text direction (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) written as \uXXXX (\n and \t as such) and every byte
// that is not valid UTF-8 as \xNN, so that a message stays one line, no
// terminal escape in a name runs and no name reorders the text around it.
std::string Printable(const std::string& text);

// Throws InputError "where: what".
[[noreturn]] void Fail(const std::string& where, const std::string& what);

// Throws InputError "where: FIELD is INDEX, but there are only LIMIT" unless
// index < limit.
void CheckIndex(unsigned long long index, size_t limit, const std::string& where,
                const std::string& field);

}  // namespace orvane::runner
