// A scene-format source that reaches for tinygltf. Linked with exactly the
// JSON folder's libraries it must not link: only the glTF folder links it.
#include <tiny_gltf.h>

int main() {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  return loader.LoadASCIIFromString(&model, &error, &warning, "", 0, "") ? 0 : 1;
}
