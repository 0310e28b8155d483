/*
 * Looks up each required extension in a fixed list and throws at the first name not on it;
 * extensions that the file only lists as used are not looked at.
 */
#include "runner/formats/gltf/GltfExtensionsCheck.h"

#include <algorithm>
#include <iterator>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// Read into the record and written again from it with their meaning.
constexpr const char* kHonoured[] = {"KHR_texture_transform", "KHR_lights_punctual"};

}  // namespace

void CheckGltfExtensionsRequired(const tinygltf::Model& model, const std::string& source) {
  for (const std::string& name : model.extensionsRequired) {
    if (std::find(std::begin(kHonoured), std::end(kHonoured), name) != std::end(kHonoured))
      continue;
    // The message names the entries of kHonoured one by one, so an extension added there must be
    // added here too.
    throw InputError(source + ": requires the glTF extension " + Quote(name) +
                     ", which this reader does not support (it reads " + kHonoured[0] + " and " +
                     kHonoured[1] +
                     "); a reader must not load a file whose required extensions "
                     "it does not support");
  }
}

}  // namespace orvane::runner
