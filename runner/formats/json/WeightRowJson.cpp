/*
 * Reads and writes one weight row, choosing on output between a full array and an object that
 * lists the weights other than +0.0. ReadWeightRow appends to what out already holds, so rows can
 * be gathered into one vector. AppendWeightRow first adds up the lengths of both forms and then
 * writes only the shorter, so no text is built and thrown away.
 */
#include "runner/formats/json/WeightRowJson.h"

#include <cmath>

#include "runner/common/MessageText.h"
#include "runner/formats/json/Float32Json.h"
#include "runner/formats/json/JsonLayout.h"
#include "runner/formats/json/JsonValues.h"

namespace orvane::runner {

namespace {

// The deformer index that key names, or count when it names none.
size_t DeformerIndex(const std::string& key, size_t count) {
  // At most 18 digits keeps index from overflowing 64 bits, and refusing a leading zero keeps "01"
  // from being a second spelling of "1"; "0" itself passes.
  if (key.empty() || key.size() > 18 || (key.size() > 1 && key[0] == '0')) return count;
  size_t index = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return count;
    index = index * 10 + static_cast<size_t>(c - '0');
  }
  return index < count ? index : count;
}

// A weight that a sparse row leaves out: +0.0 alone, so that -0.0 keeps
// its sign.
bool LeftOut(double weight) { return weight == 0.0 && !std::signbit(weight); }

size_t DigitCount(size_t n) {
  size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

void ReadWeightRow(const Json& row, size_t count, const std::string& where,
                   const std::string& field, std::vector<double>& out) {
  if (row.is_object()) {
    const size_t start = out.size();
    // Zeros go in first, so a deformer the object does not list ends at 0.
    out.resize(start + count, 0.0);
    for (auto it = row.begin(); it != row.end(); ++it) {
      const size_t d = DeformerIndex(it.key(), count);
      if (d == count) {
        Fail(where, field + " lists " + Quote(it.key()) + ", which is no deformer index (0 to " +
                        std::to_string(count - 1) + ")");
      }
      out[start + d] = ReadNumber(it.value(), where, field);
    }
    return;
  }
  if (!row.is_array() || row.size() != count) {
    Fail(where, field + " must have " + std::to_string(count) +
                    " values, one per deformer, or list its deformers by index, not " + Shown(row));
  }
  for (const Json& w : row) out.push_back(ReadNumber(w, where, field));
}

void AppendWeightRow(const double* row, size_t count, std::string& out, bool float32) {
  auto lengthOf = float32 ? Float32Length : NumberLength;
  auto append = float32 ? AppendFloat32 : AppendNumber;
  // Both forms' lengths: brackets, ", " between members, and "\"D\": "
  // before each sparse weight.
  size_t dense = 2, sparse = 2, listed = 0;
  for (size_t d = 0; d < count; ++d) {
    const size_t length = lengthOf(row[d]);
    dense += length + (d ? 2 : 0);
    if (LeftOut(row[d])) continue;
    // The 4 is two quotes, a colon and a space. For 0, 0, 0, 0, 100 the dense form takes 17
    // characters and {"4": 100} takes 2 + 1 + 4 + 3 = 10, so sparse wins.
    sparse += DigitCount(d) + 4 + length + (listed ? 2 : 0);
    ++listed;
  }
  if (dense <= sparse) {
    out += '[';
    for (size_t d = 0; d < count; ++d) {
      if (d) out += ", ";
      append(row[d], out);
    }
    out += ']';
    return;
  }
  out += '{';
  bool first = true;
  for (size_t d = 0; d < count; ++d) {
    if (LeftOut(row[d])) continue;
    if (!first) out += ", ";
    first = false;
    out += '"';
    AppendInteger(static_cast<long long>(d), out);
    out += "\": ";
    append(row[d], out);
  }
  out += '}';
}

}  // namespace orvane::runner
