#include "tools/JsonText.h"

#include <set>
#include <vector>

#include "tools/Files.h"

namespace orvane::tools {

namespace {

constexpr size_t kLineWidth = 100;

// Line and column (both from 1) of the byte at offset, counting UTF-8
// sequences as one column.
std::pair<size_t, size_t> Position(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// value starts at column (0-based) on a line indented by indent.
void Format(const Json& value, size_t indent, size_t column, std::string& out) {
  const std::string compact = value.dump();
  const bool nested = value.is_structured() && !value.empty();
  if (!nested || column + compact.size() <= kLineWidth) {
    out += compact;
    return;
  }
  const std::string inner(indent + 2, ' ');
  const bool object = value.is_object();
  out += object ? "{\n" : "[\n";
  size_t i = 0;
  for (auto it = value.begin(); it != value.end(); ++it, ++i) {
    out += inner;
    std::string head;
    if (object) head = Json(it.key()).dump() + ": ";
    out += head;
    Format(it.value(), indent + 2, indent + 2 + head.size(), out);
    out += i + 1 < value.size() ? ",\n" : "\n";
  }
  out += std::string(indent, ' ') + (object ? "}" : "]");
}

}  // namespace

Json ParseJson(const std::string& text, const std::string& source) {
  // A key given twice in one object would silently lose one of its values.
  std::vector<std::set<std::string>> keys;
  auto check = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    if (event == Json::parse_event_t::key && !keys.empty() &&
        !keys.back().insert(parsed.get<std::string>()).second) {
      throw InputError(source + ": the key " + parsed.dump() + " appears twice in one object");
    }
    return true;
  };
  try {
    return Json::parse(text, check);
  } catch (const Json::parse_error& e) {
    // nlohmann-json's text reads "[json.exception.parse_error.101] parse
    // error at line L, column C: <what it expected>"; the position is
    // written here from the byte it stopped at.
    std::string what = e.what();
    const size_t start = what.find("parse error");
    const size_t colon = start == std::string::npos ? start : what.find(": ", start);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    auto [line, column] = Position(text, offset);
    throw InputError(source + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": JSON syntax error: " + what);
  }
}

std::string FormatJson(const Json& doc) {
  std::string out;
  Format(doc, 0, 0, out);
  out += "\n";
  return out;
}

}  // namespace orvane::tools
