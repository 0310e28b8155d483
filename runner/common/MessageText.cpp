/*
 * Composes the wording of messages from small pieces. Names of objects, bones and effectors pass
 * through Quote and so come out escaped, while source is put in as given.
 */
#include "runner/common/MessageText.h"

#include "runner/common/InputError.h"

namespace orvane::runner {

std::string Quote(const std::string& text) { return "\"" + Printable(text) + "\""; }

std::string ObjectWhere(const std::string& source, const std::string& name) {
  return source + ": object " + Quote(name);
}

std::string ElementWhere(const std::string& objectWhere, bool bone, const std::string& name) {
  if (name.empty()) return objectWhere;
  return objectWhere + ", " + (bone ? "bone " : "effector ") + Quote(name);
}

std::string SelectionItemWhere(const std::string& source, size_t index) {
  return source + ": selection item " + std::to_string(index);
}

std::string EnvelopeName(size_t index, size_t count, const std::string& mesh) {
  // Index 1 of 3 gives "Envelope 2 of ...". mesh goes in unescaped, so the caller quotes it first,
  // as EnvelopeWhere does.
  return count == 1 ? "Envelope of " + mesh
                    : "Envelope " + std::to_string(index + 1) + " of " + mesh;
}

std::string EnvelopeWhere(const std::string& source, const std::string& mesh, size_t index,
                          size_t count) {
  return source + ": " + EnvelopeName(index, count, "object " + Quote(mesh));
}

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string List(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The test for the first name comes before the test for the last, so a single name gets no
    // separator; of three, the second gets ", " and the third " and ".
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

}  // namespace orvane::runner
