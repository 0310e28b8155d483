#include "runner/record/SceneRecord.h"

#include "runner/common/InputError.h"

namespace orvane::runner {

const char* const kUnbuiltPose =
    "cannot save a record posed after binding: save the scene built from it";

bool PosedAfterBinding(const SceneRecord& record) {
  for (const ObjectRecord& o : record.objects) {
    if (o.bindToPose || o.chain.effector.bindToPose) return true;
    for (const ElementRecord& b : o.chain.bones) {
      if (b.bindToPose) return true;
    }
  }
  return false;
}

std::string Quote(const std::string& text) { return "\"" + Printable(text) + "\""; }

std::string ObjectWhere(const std::string& source, const std::string& name) {
  return source + ": object " + Quote(name);
}

std::string ElementWhere(const std::string& objectWhere, bool bone, const std::string& name) {
  if (name.empty()) return objectWhere;
  return objectWhere + ", " + (bone ? "bone " : "effector ") + Quote(name);
}

std::string EnvelopeLabel(size_t index) {
  return index == 0 ? std::string("envelope") : "envelope " + std::to_string(index);
}

std::string SelectionItemWhere(const std::string& source, size_t index) {
  return source + ": selection item " + std::to_string(index);
}

}  // namespace orvane::runner
