// Typed JSON values of scene files. Every reading function names the place
// in the file (where: "FILE: object \"B2\"") and the field in the
// InputError it throws when the value is not what it must be.
#pragma once

#include <Eigen/Core>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/common/InputError.h"
#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// Throws unless value is an object whose keys are all among allowed.
void CheckObject(const Json& value, const std::string& where, const std::string& field,
                 std::initializer_list<const char*> allowed);

// The member key of object, or null when it is absent.
const Json* Member(const Json& object, const char* key);
// The member key of object; throws when it is absent.
const Json& Required(const Json& object, const char* key, const std::string& where);

// The largest magnitude of a number in a scene file (kMaxSceneValue,
// SceneRecord.h).
constexpr double kMaxMagnitude = kMaxSceneValue;  // messages say "1e12"

// A number of at most kMaxMagnitude either way.
double ReadNumber(const Json& value, const std::string& where, const std::string& field);
// A non-negative integer below limit.
long ReadIndex(const Json& value, size_t limit, const std::string& where, const std::string& field);
std::string ReadString(const Json& value, const std::string& where, const std::string& field);
bool ReadBool(const Json& value, const std::string& where, const std::string& field);
// An array of three numbers, as ReadNumber reads them.
Eigen::Vector3d ReadVector3(const Json& value, const std::string& where, const std::string& field);
// An array of arrays of three numbers, as ReadNumber reads them.
std::vector<Eigen::Vector3d> ReadVector3List(const Json& value, const std::string& where,
                                             const std::string& field);

// The JSON form of a vector: an array of three numbers.
Json WriteVector3(const Eigen::Vector3d& v);

}  // namespace orvane::runner
