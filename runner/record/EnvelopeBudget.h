// The memory the dense envelope weights of a scene will take, weighed
// before any of it is spent.
#pragma once

#include <cstddef>
#include <string>

#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Throws InputError "where: ..." with the figures (points, deformers, the
// megabytes of one copy and of every copy a run holds, the budget and how
// to raise it) when an envelope of points x deformers weights, beside the
// heldBefore weights of the scene's envelopes before it, would take more
// than Limits().envelopeMegabytes in the kEnvelopeCopies copies a run
// holds. Constant time; never overflows.
void CheckEnvelopeBudget(size_t points, size_t deformers, size_t heldBefore,
                         const std::string& where);

// The same for every envelope of record, summed (source names the file).
// Linear in the objects.
void CheckSceneEnvelopeBudget(const SceneRecord& record, const std::string& source);

}  // namespace orvane::runner
