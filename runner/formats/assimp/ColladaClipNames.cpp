#include "runner/formats/assimp/ColladaClipNames.h"

#include <pugixml.hpp>
#include <vector>

namespace orvane::runner {

void NameColladaClips(const std::string& text, RawRig& raw) {
  if (raw.clips.empty()) return;
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return;
  const pugi::xml_node collada = doc.child("COLLADA");
  if (!collada) return;
  // Named clips: assimp 5.2.5 reads every channel into one clip named
  // after the nested elements, which is the file's one clip when it has one.
  std::vector<std::string> named;
  for (pugi::xml_node library : collada.children("library_animation_clips")) {
    for (pugi::xml_node clip : library.children("animation_clip")) {
      const char* name = clip.attribute("name").as_string(nullptr);
      if (!name) name = clip.attribute("id").as_string("");
      named.push_back(name);
    }
  }
  if (!named.empty()) {
    if (named.size() == 1 && raw.clips.size() == 1 && !named[0].empty()) {
      raw.clips[0].name = named[0];
    }
    return;
  }
  std::vector<std::string> tops;
  for (pugi::xml_node library : collada.children("library_animations")) {
    for (pugi::xml_node animation : library.children("animation")) {
      const char* name = animation.attribute("name").as_string(nullptr);
      if (!name) name = animation.attribute("id").as_string(nullptr);
      if (name && *name) tops.push_back(name);
    }
  }
  for (const std::string& top : tops) {
    // assimp's name of a clip from this element: the element's own name,
    // or its name and those of the elements within.
    RawClip* only = nullptr;
    size_t found = 0;
    for (RawClip& clip : raw.clips) {
      if (clip.name == top || clip.name.rfind(top + "_", 0) == 0) {
        only = &clip;
        ++found;
      }
    }
    size_t sameTop = 0;
    for (const std::string& other : tops) sameTop += other == top;
    if (found == 1 && sameTop == 1) only->name = top;
  }
}

}  // namespace orvane::runner
