// The two forms of an envelope's weight row in scene files: dense, an
// array of one percentage per deformer ([0, 25, 75]), and sparse, an
// object from deformer index to percentage that leaves every deformer it
// does not list at 0 ({"1": 25, "2": 75}).
#pragma once

#include <string>
#include <vector>

#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// Appends the count weights of row (either form) to out. Throws InputError
// (where, field) when a dense row has not count values, a sparse row lists
// a key that is no deformer index below count (decimal, no sign, no
// leading zero), or a weight is not a number of scene range (ReadNumber);
// out may then hold part of the row. Linear in the row and count.
void ReadWeightRow(const Json& row, size_t count, const std::string& where,
                   const std::string& field, std::vector<double>& out);

// Appends the row of count weights in the form whose text is shorter
// (dense on a tie), on one line as LayOutJson writes it, each weight kept
// bit for bit (a sparse row leaves out exactly the weights that are +0.0).
// With float32, the row's numbers are float32 values, written as
// AppendFloat32 writes them. Linear in count.
void AppendWeightRow(const double* row, size_t count, std::string& out, bool float32 = false);

}  // namespace orvane::runner
