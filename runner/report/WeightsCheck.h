// The check of a scene record's envelope weights on load: the host's
// weights are percentages, 100 per point.
#pragma once

#include <string>
#include <vector>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A row may miss 100 by this fraction of 100.
inline constexpr double kWeightSumTolerance = 1e-9;

// What one envelope's rows sum to, when some row misses 100.
struct WeightsFinding {
  std::string mesh;      // the mesh's full name
  size_t envelope = 0;   // from 0, in the order of application
  size_t envelopes = 1;  // the mesh's envelopes
  size_t points = 0;
  size_t offRows = 0;                        // rows not summing to 100 (zero rows included)
  size_t zeroRows = 0;                       // rows of all zeros
  double lowestSum = 0.0, highestSum = 0.0;  // over the rows not summing to 100
  bool normalized = false;                   // the rows that have a weight were rescaled to 100
};

// Checks every envelope of every mesh of record, in record order, and
// returns one finding per envelope with a row that does not sum to 100
// within kWeightSumTolerance x 100. With normalize, each such row that has
// a weight is rescaled to sum to 100 (rows of zeros stay as they are). Costs
// one pass over the weights. Throws InputError, naming source, when the
// record's names do not resolve (as ResolveNames).
std::vector<WeightsFinding> CheckWeights(SceneRecord& record, const std::string& source,
                                         bool normalize);

// "WARNING: Envelope of Skin: 3 of 8 points have weights that do not sum to
// 100 (sums 0.5 to 1) ...", one line.
std::string DescribeFinding(const WeightsFinding& finding);

}  // namespace orvane::runner
