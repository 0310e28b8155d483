#include "runner/formats/json/JsonText.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/formats/json/JsonBuild.h"
#include "runner/formats/json/JsonLayout.h"

namespace orvane::runner {

namespace {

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

std::string At(const std::string& text, size_t offset, const std::string& source) {
  auto [line, column] = Position(text, offset);
  return source + ":" + std::to_string(line) + ":" + std::to_string(column);
}

bool InNumber(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// One linear pass over the text, before it is parsed: a NUL byte (which
// the parser would take for the end of the text) and nesting deeper than
// kMaxJsonDepth (which would overflow the stack of the recursive copies and
// printing) are refused with their position. Strings are skipped with their
// escapes, so brackets and NULs inside them are not counted here.
void CheckStructure(const std::string& text, const std::string& source) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') {
      throw InputError(At(text, i, source) + ": a NUL byte, which a scene file never holds");
    }
    if (inString) {
      // An escaped byte is skipped, unless it is a NUL, which the next
      // round reports.
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\0') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        throw InputError(At(text, i, source) + ": values nested deeper than " +
                         std::to_string(kMaxJsonDepth) + " levels");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

// The position and text of the first number of text (outside strings)
// whose magnitude no double holds; called once the parser said that one
// does, so that the message names the place.
std::string OverflowingNumber(const std::string& text, const std::string& source) {
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (!InNumber(c)) continue;
    size_t end = i;
    while (end < text.size() && InNumber(text[end])) ++end;
    const std::string number = text.substr(i, end - i);
    const double value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value)) {
      return At(text, i, source) + ": the number " + number.substr(0, 40) +
             (number.size() > 40 ? "..." : "") + " is beyond the range of a double";
    }
    i = end - 1;
  }
  return source + ": a number is beyond the range of a double";
}

}  // namespace

Json ParseJsonStream(const std::string& text, const std::string& source, JsonStreamHooks* hooks) {
  CheckStructure(text, source);
  JsonBuilder builder(source, hooks);
  if (Json::sax_parse(text, &builder)) return builder.TakeDocument();
  const JsonParseFailure failure = builder.Failure().value_or(JsonParseFailure{});
  if (failure.overflow) throw InputError(OverflowingNumber(text, source));
  // nlohmann-json's text reads "[json.exception.parse_error.101] parse
  // error at line L, column C: <what it expected>"; the position is
  // written here from the byte it stopped at.
  std::string what = failure.what;
  const size_t start = what.find("parse error");
  const size_t colon = start == std::string::npos ? start : what.find(": ", start);
  if (colon != std::string::npos) what = what.substr(colon + 2);
  const size_t offset = failure.byte > 0 ? failure.byte - 1 : 0;
  throw InputError(At(text, offset, source) + ": JSON syntax error: " + Printable(what));
}

Json ParseJson(const std::string& text, const std::string& source) {
  return ParseJsonStream(text, source, nullptr);
}

std::string FormatJson(const Json& doc) {
  std::string out;
  LayOutJson(doc, {}, 0, 0, out);
  out += "\n";
  return out;
}

}  // namespace orvane::runner

namespace orvane::runner {

std::string Shown(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kShownLength) text = text.substr(0, kShownLength) + "...";
  return Printable(text);
}

}  // namespace orvane::runner
