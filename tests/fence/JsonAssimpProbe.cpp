// A scene-format source that reaches for assimp. Linked with exactly the JSON
// folder's libraries it must not link: only the assimp folder links assimp.
#include <assimp/Importer.hpp>

int main() {
  Assimp::Importer importer;
  return importer.GetScene() == nullptr ? 0 : 1;
}
