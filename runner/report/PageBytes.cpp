#include "runner/report/PageBytes.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

namespace orvane::runner {

namespace {

uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(k)]);
  return v;
}

// Where glb is cut: its start, the start of its binary chunk's data, each
// buffer view's start and end within that data, and its end. A file that
// is not a well-formed .glb is cut at its start and end only.
std::set<size_t> CutsOf(const std::string& glb) {
  std::set<size_t> cuts = {0, glb.size()};
  // The header (magic, version, length), then the JSON chunk (length,
  // type, data), then the binary chunk (length, type, data).
  if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0 || Word(glb, 8) != glb.size()) return cuts;
  const size_t jsonLength = Word(glb, 12);
  if (Word(glb, 16) != 0x4E4F534Au || jsonLength > glb.size() - 20) return cuts;
  const size_t bin = 20 + jsonLength;
  if (glb.size() - bin < 8 || Word(glb, bin + 4) != 0x004E4942u) return cuts;
  const size_t binLength = Word(glb, bin);
  const size_t data = bin + 8;
  if (binLength > glb.size() - data) return cuts;
  cuts.insert(data);
  cuts.insert(data + binLength);
  const nlohmann::json doc =
      nlohmann::json::parse(glb.begin() + 20, glb.begin() + long(bin), nullptr, false);
  if (!doc.is_object() || !doc.contains("bufferViews") || !doc["bufferViews"].is_array())
    return cuts;
  // A member that is a count, or 0 when it is absent or not one.
  auto count = [](const nlohmann::json& view, const char* key, bool& bad) -> uint64_t {
    auto it = view.find(key);
    if (it == view.end()) return 0;
    if (!it->is_number_unsigned()) bad = true;
    return bad ? 0 : it->get<uint64_t>();
  };
  for (const nlohmann::json& view : doc["bufferViews"]) {
    if (!view.is_object()) continue;
    bool bad = false;
    const uint64_t buffer = count(view, "buffer", bad), offset = count(view, "byteOffset", bad),
                   length = count(view, "byteLength", bad);
    if (bad || buffer != 0 || offset > binLength || length > binLength - offset) continue;
    cuts.insert(data + offset);
    cuts.insert(data + offset + length);
  }
  return cuts;
}

}  // namespace

PageBytes SharePageBytes(const std::vector<const std::string*>& files) {
  PageBytes out;
  std::unordered_map<std::string_view, size_t> index;
  for (const std::string* file : files) {
    std::vector<size_t>& pieces = out.files.emplace_back();
    const std::set<size_t> cuts = CutsOf(*file);
    for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
      const std::string_view piece(file->data() + *it, *std::next(it) - *it);
      auto [at, added] = index.emplace(piece, out.pieces.size());
      if (added) out.pieces.push_back(piece);
      pieces.push_back(at->second);
    }
  }
  return out;
}

}  // namespace orvane::runner
