/*
 * Works out the bytes that dense envelope weights need and fails with the figures once the total
 * passes the limit. The scene check walks the envelopes in record order and hands its running
 * count of weights to the single check, so the one named in the message is the first to tip the
 * sum over.
 */
#include "runner/record/EnvelopeBudget.h"

#include <cstdio>

#include "runner/common/InputError.h"
#include "runner/common/Limits.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

// Megabytes with a decimal, in long double so that no product overflows.
std::string Megabytes(long double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1Lf MB", bytes / (1024.0L * 1024.0L));
  return text;
}

}  // namespace

void CheckEnvelopeBudget(size_t points, size_t deformers, size_t heldBefore,
                         const std::string& where) {
  const long double weights = static_cast<long double>(points) * deformers;
  // For 1000 points and 50 deformers this is 50000 weights, or 400000 bytes, which Megabytes
  // prints as 0.4 MB.
  const long double one = weights * sizeof(double);
  const long double all = (weights + heldBefore) * sizeof(double) * kEnvelopeCopies;
  const long double budget = static_cast<long double>(Limits().envelopeMegabytes) * 1024 * 1024;
  if (all <= budget) return;
  Fail(where, "the envelope weights would take " + Megabytes(one) + " (" + std::to_string(points) +
                  " points x " + std::to_string(deformers) +
                  " deformers x 8 bytes), and the scene's " + Megabytes(all) + " in the " +
                  std::to_string(kEnvelopeCopies) + " copies a run holds, past the budget of " +
                  std::to_string(Limits().envelopeMegabytes) +
                  " MB (--envelope-memory or ORVANE_ENVELOPE_MEMORY raises it)");
}

void CheckSceneEnvelopeBudget(const SceneRecord& record, const std::string& source) {
  size_t held = 0;
  for (const ObjectRecord& object : record.objects) {
    for (const EnvelopeRecord& envelope : object.mesh.envelopes) {
      const size_t points = object.mesh.points.size();
      CheckEnvelopeBudget(points, envelope.deformers.size(), held,
                          ObjectWhere(source, object.name));
      // Added after the check, so that held counts earlier envelopes only. The integer product is
      // reached once the long double one has passed.
      held += points * envelope.deformers.size();
    }
  }
}

}  // namespace orvane::runner
