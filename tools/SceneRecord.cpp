/*
 * Builds the phrases that tell the reader of an error message where in a scene the trouble lies, a
 * wider place being the prefix of a narrower one.
 */
#include "tools/SceneRecord.h"

#include "tools/InputError.h"

namespace orvane::tools {

std::string Quote(const std::string& text) { return "\"" + Printable(text) + "\""; }

std::string ObjectWhere(const std::string& source, const std::string& name) {
  return source + ": object " + Quote(name);
}

std::string ElementWhere(const std::string& objectWhere, bool bone, const std::string& name) {
  if (name.empty()) return objectWhere;
  return objectWhere + ", " + (bone ? "bone " : "effector ") + Quote(name);
}

// Index 0 carries no number, so the labels run envelope, envelope 1, envelope 2.
std::string EnvelopeLabel(size_t index) {
  return index == 0 ? std::string("envelope") : "envelope " + std::to_string(index);
}

std::string SelectionItemWhere(const std::string& source, size_t index) {
  return source + ": selection item " + std::to_string(index);
}

}  // namespace orvane::tools
