// How the runner's messages and reports word things: names quoted, the
// parts of a scene named where a fault is, counts and lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::runner {

// text in double quotes, as messages show names, with its control
// characters and invalid bytes escaped (Printable).
std::string Quote(const std::string& text);

// Where a fault is, as messages say it: "SOURCE: object \"NAME\"", an
// element of it ("..., bone \"B1\"", "..., effector \"E\"", or the object's
// own when the element has no name), "SOURCE: selection item I".
std::string ObjectWhere(const std::string& source, const std::string& name);
std::string ElementWhere(const std::string& objectWhere, bool bone, const std::string& name);
std::string SelectionItemWhere(const std::string& source, size_t index);

// How messages, warnings and reports name the envelope of this index (from
// 0, in the order of application) of a mesh that has count envelopes:
// "Envelope of MESH" when it has one, "Envelope 2 of MESH" (counted from 1)
// when it has several. mesh is the mesh as the message names it.
std::string EnvelopeName(size_t index, size_t count, const std::string& mesh);

// Where in a file an envelope is: "SOURCE: Envelope 2 of object \"NAME\"".
std::string EnvelopeWhere(const std::string& source, const std::string& mesh, size_t index,
                          size_t count);

// "1 point", "2 points": n and word, with an "s" unless n is 1.
std::string Plural(size_t n, const char* word);

// "a", "a and b", "a, b and c"; "" for none.
std::string List(const std::vector<std::string>& names);

}  // namespace orvane::runner
