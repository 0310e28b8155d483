/*
 * Turns a pose entry into an affine transformation and back. Reading takes either a matrix or
 * separate translation, rotation and scale, and both forms end in the same checks that the result
 * can be inverted within the range of scene values. Writing gives the matrix form, so a saved pose
 * is not rebuilt from angles.
 */
#include "runner/formats/json/PoseJson.h"

#include <cmath>

#include "runner/formats/json/JsonValues.h"

namespace orvane::runner {

host::Pose ReadPose(const Json& value, const std::string& where, const std::string& field) {
  CheckObject(value, where, field, {"matrix", "translation", "rotation", "scale"});
  host::Pose pose = host::Pose::Identity();
  if (const Json* matrix = Member(value, "matrix")) {
    if (value.size() != 1)
      Fail(where, field + ": give either \"matrix\" or translation/rotation/scale");
    const std::string what = field + " matrix";
    if (!matrix->is_array() || (matrix->size() != 3 && matrix->size() != 4)) {
      Fail(where, what + " must be three rows of four numbers");
    }
    for (size_t r = 0; r < matrix->size(); ++r) {
      const Json& row = (*matrix)[r];
      if (!row.is_array() || row.size() != 4)
        Fail(where, what + " must be three rows of four numbers");
      for (size_t c = 0; c < 4; ++c) {
        double v = ReadNumber(row[c], where, what);
        // A fourth row is compared and not stored; the pose keeps the last row of the identity it
        // started from.
        if (r < 3) {
          pose.matrix()(static_cast<long>(r), static_cast<long>(c)) = v;
        } else if (v != (c == 3 ? 1.0 : 0.0)) {
          Fail(where, what + ": the fourth row must be [0, 0, 0, 1]");
        }
      }
    }
  } else {
    // A part that is absent keeps its neutral value, so an empty object is accepted.
    Eigen::Vector3d t = Eigen::Vector3d::Zero(), r = Eigen::Vector3d::Zero(),
                    s = Eigen::Vector3d::Ones();
    if (const Json* v = Member(value, "translation"))
      t = ReadVector3(*v, where, field + " translation");
    if (const Json* v = Member(value, "rotation")) r = ReadVector3(*v, where, field + " rotation");
    if (const Json* v = Member(value, "scale")) s = ReadVector3(*v, where, field + " scale");
    pose = host::MakePose(t, r, s);
  }
  const double det = pose.linear().determinant();
  if (!std::isfinite(det) || det == 0.0) Fail(where, field + " is not invertible (zero scale?)");
  // The inverse is what maps the scene into the object; a nearly singular
  // pose (a scale of 1e-300) has a finite determinant, but its inverse
  // overflows the values made from it.
  const host::Pose inverse = pose.inverse();
  // A scale of 1e-13 on each axis has a determinant of about 1e-39, which passes the test above,
  // but its inverse holds 1e13, beyond 1e12, and is refused here.
  if (!(inverse.matrix().cwiseAbs().maxCoeff() <= kMaxMagnitude)) {
    Fail(where, field + " is nearly singular: its inverse is beyond the range of scene values" +
                    " (a scale too close to zero?)");
  }
  return pose;
}

Json WritePose(const host::Pose& pose) {
  Json rows = Json::array();
  for (long r = 0; r < 3; ++r) {
    Json row = Json::array();
    for (long c = 0; c < 4; ++c) row.push_back(pose.matrix()(r, c));
    rows.push_back(row);
  }
  return Json{{"matrix", rows}};
}

}  // namespace orvane::runner
