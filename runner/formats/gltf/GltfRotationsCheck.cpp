/*
 * Refuses a glTF model at the first node whose rotation is too far from unit length, before a
 * matrix is made of it.
 */
#include "runner/formats/gltf/GltfRotationsCheck.h"

#include <cmath>
#include <cstdio>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

void CheckGltfRotations(const tinygltf::Model& model, const std::string& source) {
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const std::vector<double>& q = model.nodes[i].rotation;
    if (q.size() != 4) continue;  // no rotation, or one the reader refuses
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // (0, 0, 0, 1.000001) is off by a millionth and passes; (0, 0, 0, 1.001) is off by a
    // thousandth and throws.
    if (std::isfinite(length) && std::abs(length - 1.0) <= kUnitRotationTolerance) continue;
    const std::string& name = model.nodes[i].name;
    char text[160];
    // snprintf cuts the text to the buffer, and %g keeps each number short even when it is huge.
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g) is not a unit quaternion (length %g)", q[0],
                  q[1], q[2], q[3], length);
    throw InputError(source + ": " +
                     (name.empty() ? "node " + std::to_string(i) : "node " + Quote(name)) +
                     ": its rotation " + text +
                     "; glTF's rotations are unit quaternions, and a reader's matrix of this one "
                     "is no turn");
  }
}

}  // namespace orvane::runner
