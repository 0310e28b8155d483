#include "runner/formats/assimp/FbxClipStarts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace orvane::runner {

namespace {

// FBX times count 46186158000 ticks a second.
constexpr double kFbxTicksPerSecond = 46186158000.0;

struct Take {
  std::optional<int64_t> start, stop;
  int stacks = 0;  // stacks of the name
};

// The binary form: a header, then node records, each with the offset of
// its end, its properties and its nested records.
class BinaryFbx {
 public:
  explicit BinaryFbx(const std::string& bytes) : bytes_(bytes) {}

  bool Read(std::map<std::string, Take>& takes) {
    static const char kMagic[] = "Kaydara FBX Binary  ";
    if (bytes_.size() < 27 || bytes_.compare(0, sizeof kMagic - 1, kMagic) != 0) return false;
    uint32_t version = 0;
    std::memcpy(&version, bytes_.data() + 23, 4);
    wide_ = version >= 7500;
    EachNode(27, bytes_.size(), [&](const Node& top) {
      if (top.name != "Objects") return;
      EachNode(top.children, top.end, [&](const Node& object) {
        if (object.name == "AnimationStack") Stack(object, takes);
      });
    });
    return true;
  }

 private:
  struct Node {
    std::string name;
    size_t end = 0;         // the offset past the record; 0: the list's end
    size_t properties = 0;  // the offset of its properties
    size_t count = 0;       // how many
    size_t children = 0;    // the offset of its nested records
  };

  bool Unsigned(size_t at, size_t size, uint64_t& out) const {
    if (at > bytes_.size() || size > bytes_.size() - at) return false;
    uint32_t narrow = 0;
    if (size == 4) {
      std::memcpy(&narrow, bytes_.data() + at, 4);
      out = narrow;
    } else {
      std::memcpy(&out, bytes_.data() + at, 8);
    }
    return true;
  }

  // Calls visit on each record from at up to end in turn, stopping at the
  // list's end or at a record that does not read.
  template <typename Visit>
  void EachNode(size_t at, size_t end, Visit visit) const {
    while (at < end) {
      Node node;
      if (!ReadNode(at, node) || node.end == 0) return;
      visit(node);
      at = node.end;
    }
  }

  // The record at at, which must end after it and within the file.
  bool ReadNode(size_t at, Node& node) const {
    const size_t w = wide_ ? 8 : 4;
    uint64_t end = 0, count = 0, length = 0;
    if (!Unsigned(at, w, end) || !Unsigned(at + w, w, count) || !Unsigned(at + 2 * w, w, length))
      return false;
    const size_t nameAt = at + 3 * w;
    if (nameAt >= bytes_.size()) return false;
    if (end == 0) {
      node.end = 0;
      return true;
    }
    const size_t nameLength = static_cast<unsigned char>(bytes_[nameAt]);
    node.properties = nameAt + 1 + nameLength;
    if (end <= at || end > bytes_.size() || node.properties > end ||
        length > end - node.properties) {
      return false;
    }
    node.name = bytes_.substr(nameAt + 1, nameLength);
    node.end = end;
    node.count = count;
    node.children = node.properties + length;
    return true;
  }

  // Property i of node, as a string or an integer, if it is one.
  bool Property(const Node& node, size_t index, std::string* text, int64_t* number) const {
    size_t at = node.properties;
    for (size_t i = 0; i < node.count && at < node.children; ++i) {
      const char type = bytes_[at++];
      size_t size = 0;
      switch (type) {
        case 'Y':
          size = 2;
          break;
        case 'C':
        case 'B':
          size = 1;
          break;
        case 'I':
        case 'F':
          size = 4;
          break;
        case 'D':
        case 'L':
          size = 8;
          break;
        case 'S':
        case 'R': {
          uint64_t length = 0;
          if (!Unsigned(at, 4, length)) return false;
          at += 4;
          size = length;
          break;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b': {
          uint64_t length = 0;
          if (!Unsigned(at + 8, 4, length)) return false;
          at += 12;
          size = length;
          break;
        }
        default:
          return false;
      }
      if (at > node.children || size > node.children - at) return false;
      if (i == index) {
        if (text && (type == 'S' || type == 'R')) {
          *text = bytes_.substr(at, size);
          return true;
        }
        if (number && type == 'L') {
          std::memcpy(number, bytes_.data() + at, 8);
          return true;
        }
        return false;
      }
      at += size;
    }
    return false;
  }

  void Stack(const Node& stack, std::map<std::string, Take>& takes) const {
    std::string name;
    if (!Property(stack, 1, &name, nullptr)) return;
    // "Name\0\1AnimStack": the name, then its class.
    name = name.substr(0, name.find(std::string("\0\1", 2)));
    Take& take = takes[name];
    ++take.stacks;
    EachNode(stack.children, stack.end, [&](const Node& child) {
      if (child.name != "Properties70") return;
      EachNode(child.children, child.end, [&](const Node& property) {
        std::string key;
        int64_t value = 0;
        if (property.name == "P" && Property(property, 0, &key, nullptr) &&
            Property(property, 4, nullptr, &value)) {
          if (key == "LocalStart") take.start = value;
          if (key == "LocalStop") take.stop = value;
        }
      });
    });
  }

  const std::string& bytes_;
  bool wide_ = false;
};

// The ASCII form: 'AnimationStack: id, "AnimStack::Name", "" {' holding
// 'P: "LocalStart", "KTime", "Time", "",value' lines.
void ReadAscii(const std::string& text, std::map<std::string, Take>& takes) {
  static const std::string kStack = "AnimationStack:", kClass = "\"AnimStack::";
  for (size_t at = text.find(kStack); at != std::string::npos; at = text.find(kStack, at + 1)) {
    // The stack's own line (its start: a name is short): its name and the
    // block's opening brace.
    const size_t lineEnd = std::min({text.find('\n', at), text.size(), at + 4096});
    const std::string line = text.substr(at, lineEnd - at);
    const size_t named = line.find(kClass), brace = line.find('{');
    if (named == std::string::npos || brace == std::string::npos || named > brace) continue;
    const size_t nameAt = named + kClass.size();
    const size_t nameEnd = line.find('"', nameAt);
    if (nameEnd == std::string::npos) continue;
    const size_t open = at + brace;
    Take& take = takes[line.substr(nameAt, nameEnd - nameAt)];
    ++take.stacks;
    // The block, to its closing brace.
    size_t depth = 0, end = open;
    for (; end < text.size(); ++end) {
      if (text[end] == '{') ++depth;
      if (text[end] == '}' && --depth == 0) break;
    }
    const std::string block = text.substr(open, end - open);
    for (const auto& [key, out] :
         {std::pair{"\"LocalStart\"", &take.start}, std::pair{"\"LocalStop\"", &take.stop}}) {
      const size_t p = block.find(key);
      if (p == std::string::npos) continue;
      const size_t valueEnd = block.find('\n', p);
      const std::string row =
          block.substr(p, valueEnd == std::string::npos ? valueEnd : valueEnd - p);
      const size_t comma = row.rfind(',');
      if (comma == std::string::npos) continue;
      char* stop = nullptr;
      const long long value = std::strtoll(row.c_str() + comma + 1, &stop, 10);
      if (stop != row.c_str() + comma + 1) *out = value;
    }
    at = end;
  }
}

}  // namespace

void RestoreFbxClipStarts(const std::string& bytes, RawRig& raw) {
  if (raw.clips.empty()) return;
  std::map<std::string, Take> takes;
  if (!BinaryFbx(bytes).Read(takes)) ReadAscii(bytes, takes);
  for (RawClip& clip : raw.clips) {
    auto it = takes.find(clip.name);
    if (it == takes.end() || it->second.stacks != 1) continue;
    const Take& take = it->second;
    if (take.start.value_or(0) == 0 && take.stop.value_or(0) == 0) continue;
    const double start = static_cast<double>(take.start.value_or(0)) / kFbxTicksPerSecond;
    if (!std::isfinite(start) || start == 0.0) continue;
    // The file's times are whole ticks: rounding to them undoes assimp's
    // rounding (a key at the start comes back at it, not 1e-17 off).
    auto onTicks = [](double t) { return std::round(t * kFbxTicksPerSecond) / kFbxTicksPerSecond; };
    for (ChannelRecord& channel : clip.channels) {
      for (double& t : channel.times) t = onTicks(t + start);
    }
    clip.statedDuration = onTicks(clip.statedDuration + start);
  }
}

}  // namespace orvane::runner
