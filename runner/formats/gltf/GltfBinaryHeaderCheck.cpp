/*
 * Walks the headers of a .glb file and says where the layout first breaks. ReadWords fetches words
 * at an offset, FaultOf goes from the file header to the JSON chunk and on to the chunk after it,
 * finding each place from lengths checked before, and CheckGlbHeader throws the fault it returns.
 * Chunks past the second are not looked at.
 */
#include "runner/formats/gltf/GltfBinaryHeaderCheck.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "runner/common/InputError.h"

namespace orvane::runner {

namespace {

constexpr uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// The little-endian 32-bit words at offset of file, false when it holds
// fewer bytes.
bool ReadWords(std::ifstream& file, uint64_t offset, uint32_t* words, int count) {
  // Room for three words, so count must not exceed 3.
  unsigned char bytes[12] = {};
  // A read that ran short leaves the stream failed, and seekg would then do nothing; clearing
  // makes each call independent of the one before.
  file.clear();
  file.seekg(std::streamoff(offset));
  if (!file.read(reinterpret_cast<char*>(bytes), std::streamsize(count) * 4)) return false;
  for (int w = 0; w < count; ++w) {
    words[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 |
               uint32_t(bytes[4 * w + 2]) << 16 | uint32_t(bytes[4 * w + 3]) << 24;
  }
  return true;
}

std::string Hex(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
  return text;
}

// The fault of the headers of file, whose size is size, or "".
std::string FaultOf(std::ifstream& file, uint64_t size) {
  uint32_t header[3];
  if (!ReadWords(file, 0, header, 3)) {
    return "it holds " + std::to_string(size) + " bytes, fewer than the 12 of the header";
  }
  if (header[0] != kMagic) return "it does not start with \"glTF\"";
  if (header[1] != 2) {
    return "its header says version " + std::to_string(header[1]) + "; glTF binaries are version 2";
  }
  // Only a length beyond the file is refused. Bytes after the stated length pass, and the chunks
  // are measured against that length, not the file's size.
  if (header[2] > size) {
    return "its header gives a length of " + std::to_string(header[2]) + " bytes, and the file " +
           "holds " + std::to_string(size) + " (it is cut short)";
  }
  const uint64_t end = header[2];
  uint32_t chunk[2];
  // 20 is the 12-byte file header plus the 8-byte header of the first chunk.
  if (end < 20 || !ReadWords(file, 12, chunk, 2)) {
    return "its header gives a length of " + std::to_string(end) +
           " bytes, too short for the JSON chunk";
  }
  if (chunk[1] != kJsonChunk) return "its first chunk is of type " + Hex(chunk[1]) + ", not JSON";
  if (chunk[0] % 4 != 0) {
    return "its JSON chunk's length " + std::to_string(chunk[0]) + " is not a multiple of 4";
  }
  // Summed in 64 bits, so a chunk length near the 32-bit limit cannot wrap. A JSON chunk of 1000
  // bytes puts next at 1020; a file length of 1020 then means there is no second chunk.
  const uint64_t next = 20 + uint64_t(chunk[0]);
  if (next > end) {
    return "its JSON chunk of " + std::to_string(chunk[0]) + " bytes runs past the file's " +
           std::to_string(end) + " bytes";
  }
  if (next == end) return "";
  // next is below end here, so the subtraction cannot wrap.
  if (end - next < 8 || !ReadWords(file, next, chunk, 2)) {
    return "the chunk header at byte " + std::to_string(next) + " is cut short";
  }
  if (chunk[1] != kBinChunk) {
    return "its second chunk is of type " + Hex(chunk[1]) + ", not BIN";
  }
  if (next + 8 + uint64_t(chunk[0]) > end) {
    return "its BIN chunk of " + std::to_string(chunk[0]) + " bytes runs past the file's " +
           std::to_string(end) + " bytes";
  }
  return "";
}

}  // namespace

void CheckGlbHeader(const std::string& path, const std::string& source) {
  // Opened at its end so that tellg gives the size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return;
  const std::streamoff size = file.tellg();
  if (size < 0) return;
  const std::string fault = FaultOf(file, uint64_t(size));
  if (!fault.empty()) throw InputError(source + ": not a valid glTF binary: " + fault);
}

}  // namespace orvane::runner
