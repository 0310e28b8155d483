/*
 * Sums each envelope's weights point by point, gathers what misses 100 into one finding per
 * envelope, and words a finding as a warning. CheckWeights can also rescale the rows in place, so
 * the record it returns from may differ from the one it was given. The sums in a finding are those
 * from before rescaling, which DescribeFinding then reports.
 */
#include "runner/report/WeightsCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "runner/common/MessageText.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

std::vector<WeightsFinding> CheckWeights(SceneRecord& record, const std::string& source,
                                         bool normalize) {
  // Names are resolved before the loop, so a throw here leaves every weight as it was.
  const SceneNames names = ResolveNames(record, source);
  std::vector<WeightsFinding> findings;
  for (size_t o = 0; o < record.objects.size(); ++o) {
    ObjectRecord& object = record.objects[o];
    if (object.kind != ObjectKind::kMesh) continue;
    for (size_t e = 0; e < object.mesh.envelopes.size(); ++e) {
      EnvelopeRecord& envelope = object.mesh.envelopes[e];
      const size_t columns = envelope.deformers.size();
      // Without deformers there are no columns, and the division that gives the number of points
      // would be by zero.
      if (columns == 0) continue;
      WeightsFinding finding;
      finding.mesh = names.fullName[o];
      finding.envelope = e;
      finding.envelopes = object.mesh.envelopes.size();
      finding.points = envelope.weights.size() / columns;
      for (size_t p = 0; p < finding.points; ++p) {
        // Weights lie row by row: with 3 deformers, the row of point 2 starts at index 6.
        double* row = envelope.weights.data() + p * columns;
        double sum = 0.0;
        bool zero = true;
        for (size_t d = 0; d < columns; ++d) {
          sum += row[d];
          zero = zero && row[d] == 0.0;
        }
        // The margin is 1e-7, so 100.00000005 passes. A NaN sum fails the comparison and counts as
        // off.
        if (std::fabs(sum - 100.0) <= kWeightSumTolerance * 100.0) continue;
        // The first off row sets both ends; starting from the default 0 would keep the lowest sum
        // at 0. So offRows must grow only after these two lines.
        finding.lowestSum = finding.offRows ? std::min(finding.lowestSum, sum) : sum;
        finding.highestSum = finding.offRows ? std::max(finding.highestSum, sum) : sum;
        ++finding.offRows;
        if (zero) {
          ++finding.zeroRows;
        } else if (normalize && std::isfinite(sum) && sum != 0.0) {
          // Scaling keeps the proportions: 0.25 and 0.75 sum to 1 and become 25 and 75.
          for (size_t d = 0; d < columns; ++d) row[d] = row[d] * 100.0 / sum;
          finding.normalized = true;
        }
      }
      if (finding.offRows) findings.push_back(finding);
    }
  }
  return findings;
}

std::string DescribeFinding(const WeightsFinding& f) {
  std::ostringstream text;
  text << "WARNING: " << EnvelopeName(f.envelope, f.envelopes, f.mesh) << ": " << f.offRows
       << " of " << f.points << " points have weights that do not sum to 100 (sums " << f.lowestSum
       << " to " << f.highestSum << ")";
  if (f.zeroRows) text << ", " << f.zeroRows << " of them no weight at all";
  // The hint to use the option appears only when some off row is not all zeros.
  if (f.normalized) {
    text << "; rescaled to 100 (--normalize)" << (f.zeroRows ? ", the rows of zeros left" : "");
  } else if (f.offRows > f.zeroRows) {
    text << "; --normalize rescales them";
  }
  text << ".";
  return text.str();
}

}  // namespace orvane::runner
