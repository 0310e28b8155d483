// The one layout of JSON text that the runner writes, streamed: a document
// is laid out as it is walked, and long arrays are produced one element at
// a time, so that writing never holds a long array as a document.
//
// The rules, applied to every value from the top down:
//   - a scalar, an empty array or object, and a row of numbers (an array
//     or object whose members are all numbers: a point, a matrix row, a
//     weight row) are written on one line, however long;
//   - any other value is written on one line when that line fits in
//     kLineWidth columns;
//   - otherwise it is written one member per line, indented by two spaces
//     per level.
// On one line, members are separated by ", " and keys by ": ". Numbers
// are written in their shortest form that reads back to the same double.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// The columns a line of laid-out text fills at most, where it can.
constexpr size_t kLineWidth = 100;

struct StreamedArray;
using StreamedArrays = std::vector<StreamedArray>;

// An array that the writer produces one element at a time, laid out
// exactly as the document array of the same elements would be. Either
// element(i, nested) returns element i, a structured value (an array or an
// object) whose placeholders refer to the arrays it adds to nested; or,
// for an array of rows of numbers, row(i, out) appends element i as its one
// line (as LayOutJson writes such a row: AppendNumber for each number),
// which spares the row a document of its own.
struct StreamedArray {
  size_t size = 0;
  std::function<Json(size_t, StreamedArrays&)> element;
  std::function<void(size_t, std::string&)> row;
};

// The value that stands in a document for streamed[index] of the arrays
// given with it to LayOutJson. Parsed text never holds one.
Json StreamedPlaceholder(size_t index);

// Appends value laid out by the rules above, its first line starting at
// column (counted from 0) of a line indented by indent spaces; no newline
// at the end. Placeholders in value refer to streamed. Linear in the text
// written (each value is measured for one line at most kLineWidth bytes
// far). Throws nlohmann-json's type_error for a string that is not UTF-8.
void LayOutJson(const Json& value, const StreamedArrays& streamed, size_t indent, size_t column,
                std::string& out);

// Appends number in the shortest form that reads back to the same double
// (std::to_chars); -0.0 as "-0.0", so that it reads back as a double with
// its sign; a value that is not finite as null, as nlohmann-json does.
void AppendNumber(double number, std::string& out);

// Appends the integer in decimal.
void AppendInteger(long long number, std::string& out);

// The length of number as AppendNumber writes it.
size_t NumberLength(double number);

}  // namespace orvane::runner
