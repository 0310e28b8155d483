// The parts of reading a scene file that the streaming reader
// (SceneJsonStream.cpp) calls as the file goes by: one object entry, a
// mesh's envelopes once every object is read, the document's own keys and
// the selection. Every message is as ReadSceneJson gives it.
#pragma once

#include <Eigen/Core>
#include <optional>
#include <string>
#include <vector>

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A long array of a scene file read element by element as the file is
// parsed, standing in the entry's document as a placeholder
// (HeldPlaceholder). Elements are checked as they come with the reading
// functions' own rules; the first that fails is kept as it was, so that
// reading the entry later fails on it with the message that names it.
template <class T>
struct HeldArray {
  std::vector<T> values;         // the elements up to the first bad one
  size_t count = 0;              // every element the file gave
  std::optional<Json> firstBad;  // the first element that failed its check
  size_t firstBadIndex = 0;
};

// The held arrays of a file, by kind: points, polygons, weight rows (the
// weights of all rows one after the other, deformer count per row).
struct HeldArrays {
  std::vector<HeldArray<Eigen::Vector3d>> points;
  std::vector<HeldArray<std::vector<long>>> polygons;
  std::vector<HeldArray<double>> weightRows;
};

// The value that stands for held array index of its kind.
Json HeldPlaceholder(size_t index);
// True when value is such a placeholder.
bool IsHeld(const Json& value);

// The point indices of a polygon, each below points. Throws InputError
// (where, field) unless polygon is an array of at least three such indices.
std::vector<long> ReadPolygon(const Json& polygon, size_t points, const std::string& where,
                              const std::string& field);

// Throws InputError unless doc is an object of the known keys whose
// "orvaneScene" is a version this runner reads.
void CheckSceneDocument(const Json& doc, const std::string& source);

// The object of entry number index; its mesh's points and polygons taken
// from held when they stand there as placeholders. The envelopes are read
// apart (ReadMeshEnvelopes). Throws InputError naming the object.
ObjectRecord ReadObject(const Json& value, size_t index, const std::string& source,
                        HeldArrays& held);

// Reads the mesh entry's envelope or envelopes (either may be null) into
// object, their weight rows taken from held when they stand there as
// placeholders. Throws InputError naming the object and the envelope.
void ReadMeshEnvelopes(const Json* envelope, const Json* envelopes, const std::string& source,
                       HeldArrays& held, ObjectRecord& object);

SelectionRecord ReadSelection(const Json& value, const std::string& source);

}  // namespace orvane::runner
