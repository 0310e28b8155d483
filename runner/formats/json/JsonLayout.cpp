/*
 * Lays a JSON value out as indented text, keeping a container on one line where it fits and
 * breaking it over several where it does not. An array may be represented by a binary placeholder
 * whose subtype is an index into the StreamedArrays list, so its elements are produced one at a
 * time during writing. LayOutJson tries OneLine first, then writes the brackets itself and
 * recurses into the members.
 */
#include "runner/formats/json/JsonLayout.h"

#include <charconv>
#include <cmath>

namespace orvane::runner {

namespace {

bool IsPlaceholder(const Json& value) { return value.is_binary(); }

size_t PlaceholderIndex(const Json& value) {
  return static_cast<size_t>(value.get_binary().subtype());
}

// True for a value that is always written on one line.
bool IsOneLiner(const Json& value, const StreamedArrays& streamed) {
  if (IsPlaceholder(value)) return streamed[PlaceholderIndex(value)].size == 0;
  if (!value.is_structured() || value.empty()) return true;
  // A container of numbers alone stays on one line even past kLineWidth; one string or nested
  // container in it makes the width decide.
  for (const Json& member : value) {
    if (!member.is_number()) return false;
  }
  return true;
}

void AppendScalar(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::number_float:
      AppendNumber(value.get<double>(), out);
      return;
    case Json::value_t::number_integer:
      AppendInteger(value.get<long long>(), out);
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<unsigned long long>());
      return;
    default:
      // Strings, booleans and null end here; dump adds the quotes and escapes.
      out += value.dump();
  }
}

void AppendKey(const std::string& key, std::string& out) {
  out += Json(key).dump();
  out += ": ";
}

// Appends value on one line, as long as out stays within limit bytes;
// false (out then holds a cut line) once it does not.
bool OneLine(const Json& value, const StreamedArrays& streamed, size_t limit, std::string& out) {
  if (IsPlaceholder(value)) {
    const StreamedArray& array = streamed[PlaceholderIndex(value)];
    out += '[';
    // Placeholders inside an element index this list, not streamed, so it is emptied before each
    // element is made.
    StreamedArrays nested;
    for (size_t i = 0; i < array.size; ++i) {
      if (i) out += ", ";
      if (array.row) {
        array.row(i, out);
        // The limit is checked after the row is written, so out can overshoot by one row before
        // the attempt stops.
        if (out.size() > limit) return false;
        continue;
      }
      nested.clear();
      if (!OneLine(array.element(i, nested), nested, limit, out)) return false;
    }
    out += ']';
    return out.size() <= limit;
  }
  if (!value.is_structured()) {
    AppendScalar(value, out);
    return out.size() <= limit;
  }
  const bool object = value.is_object();
  out += object ? '{' : '[';
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (object) AppendKey(it.key(), out);
    if (!OneLine(it.value(), streamed, limit, out) || out.size() > limit) return false;
  }
  out += object ? '}' : ']';
  return out.size() <= limit;
}

void Indent(size_t indent, std::string& out) { out.append(indent, ' '); }

}  // namespace

Json StreamedPlaceholder(size_t index) {
  return Json::binary({}, static_cast<std::uint64_t>(index));
}

// indent is where the closing bracket goes, while column is where the value itself starts, after
// any key.
void LayOutJson(const Json& value, const StreamedArrays& streamed, size_t indent, size_t column,
                std::string& out) {
  if (IsOneLiner(value, streamed)) {
    // With npos as the limit the call cannot fail, so its result is not needed.
    OneLine(value, streamed, std::string::npos, out);
    return;
  }
  {
    std::string line;
    // The guard keeps the unsigned subtraction from wrapping when deep nesting or a long key
    // passes kLineWidth.
    const size_t room = column < kLineWidth ? kLineWidth - column : 0;
    // The trial goes into its own string, so a cut line never reaches out and room counts this
    // value's bytes alone.
    if (OneLine(value, streamed, room, line)) {
      out += line;
      return;
    }
  }
  const size_t inner = indent + 2;
  if (IsPlaceholder(value)) {
    const StreamedArray& array = streamed[PlaceholderIndex(value)];
    out += "[\n";
    StreamedArrays nested;
    for (size_t i = 0; i < array.size; ++i) {
      Indent(inner, out);
      if (array.row) {
        array.row(i, out);
      } else {
        nested.clear();
        LayOutJson(array.element(i, nested), nested, inner, inner, out);
      }
      out += i + 1 < array.size ? ",\n" : "\n";
    }
    Indent(indent, out);
    out += ']';
    return;
  }
  const bool object = value.is_object();
  out += object ? "{\n" : "[\n";
  size_t i = 0;
  for (auto it = value.begin(); it != value.end(); ++it, ++i) {
    Indent(inner, out);
    const size_t start = out.size();
    if (object) AppendKey(it.key(), out);
    // The key's bytes count towards the column: a key "a" at inner 2 adds 5, so its value starts
    // at column 7.
    LayOutJson(it.value(), streamed, inner, inner + (out.size() - start), out);
    out += i + 1 < value.size() ? ",\n" : "\n";
  }
  Indent(indent, out);
  out += object ? '}' : ']';
}

void AppendInteger(long long number, std::string& out) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, number);
  out.append(text, result.ptr);
}

void AppendNumber(double number, std::string& out) {
  // JSON has no text for NaN or infinity.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  if (number == 0.0 && std::signbit(number)) {
    out += "-0.0";
    return;
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, number);
  out.append(text, result.ptr);
}

// Must stay in step with AppendNumber: 4 is the length of "null" and of "-0.0", 1 that of "0".
size_t NumberLength(double number) {
  if (!std::isfinite(number)) return 4;
  if (number == 0.0) return std::signbit(number) ? 4 : 1;
  char text[32];
  return static_cast<size_t>(std::to_chars(text, text + sizeof text, number).ptr - text);
}

}  // namespace orvane::runner
