// Numbers that are float32 values (the points and weights of a rig file)
// written in float32's shortest form, which is about half as long as a
// double's: an array marked as float32 is read with each number rounded to
// the nearest float32, which gives back the very double that was written.
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

namespace orvane::runner {

// True when number is a float32 value held as a double (finite, and
// unchanged by a round trip through float).
bool IsFloat32(double number);

// number as a reader of a float32 array takes it: rounded to the nearest
// float32 (a number past float32's range stays as it is, so that the
// range checks see it).
double AsFloat32(double number);

// Appends number, a float32 value, in the shortest form that AsFloat32 of
// its parse gives back: float32's shortest form where that reads back so,
// else the double's own shortest form (AppendNumber), which always does.
// "-0.0" for -0.0. Constant time.
void AppendFloat32(double number, std::string& out);

// The length of number as AppendFloat32 writes it.
size_t Float32Length(double number);

// True when every coordinate of points is a float32 value and at least one
// is shorter in float32's form than in a double's: the points are then
// written as a float32 array. Linear in the points.
bool WritePointsAsFloat32(const std::vector<Eigen::Vector3d>& points);

}  // namespace orvane::runner
