/*
 * Checks one parsed JSON value at a time and converts it to a plain C++ value, stopping at the
 * first mismatch through Fail, which must not return: the code after each call relies on the check
 * having held. Larger readers are built from smaller ones, a list of vectors going through
 * ReadVector3 for each entry and ReadNumber for each coordinate. No state is kept between calls.
 */
#include "runner/formats/json/JsonValues.h"

#include <cmath>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

void CheckObject(const Json& value, const std::string& where, const std::string& field,
                 std::initializer_list<const char*> allowed) {
  if (!value.is_object()) Fail(where, field + " must be a JSON object");
  for (auto it = value.begin(); it != value.end(); ++it) {
    bool known = false;
    for (const char* key : allowed) known = known || it.key() == key;
    if (!known) {
      std::string list;
      for (const char* key : allowed) list += std::string(list.empty() ? "" : ", ") + key;
      Fail(where,
           "unknown key " + Quote(it.key()) + " in " + field + " (known keys: " + list + ")");
    }
  }
}

const Json* Member(const Json& object, const char* key) {
  // The result points into object, so it is valid while object lives unchanged. A value that is
  // not an object gives null, since find then returns end().
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json& Required(const Json& object, const char* key, const std::string& where) {
  const Json* value = Member(object, key);
  if (!value) Fail(where, std::string("\"") + key + "\" is missing");
  return *value;
}

double ReadNumber(const Json& value, const std::string& where, const std::string& field) {
  if (!value.is_number()) Fail(where, field + " must be a number, not " + Shown(value));
  double number = value.get<double>();
  // Written as a negated comparison so that NaN fails too; 1e12 itself passes.
  if (!(std::fabs(number) <= kMaxMagnitude)) {
    Fail(where, field + " is " + Shown(value) +
                    ", beyond the range of scene values (at most 1e12 either way)");
  }
  return number;
}

long ReadIndex(const Json& value, size_t limit, const std::string& where,
               const std::string& field) {
  // An integer written as 3.0 is a floating-point value to the parser and is refused. An unsigned
  // value of 2^63 or more turns negative as a long long, so it is refused here as well.
  if (!value.is_number_integer() || value.get<long long>() < 0) {
    Fail(where, field + " must be a non-negative integer, not " + Shown(value));
  }
  auto index = value.get<unsigned long long>();
  CheckIndex(index, limit, where, field);
  return static_cast<long>(index);
}

std::string ReadString(const Json& value, const std::string& where, const std::string& field) {
  if (!value.is_string()) Fail(where, field + " must be a string, not " + Shown(value));
  return value.get<std::string>();
}

bool ReadBool(const Json& value, const std::string& where, const std::string& field) {
  if (!value.is_boolean()) Fail(where, field + " must be true or false, not " + Shown(value));
  return value.get<bool>();
}

Eigen::Vector3d ReadVector3(const Json& value, const std::string& where, const std::string& field) {
  if (!value.is_array() || value.size() != 3) {
    Fail(where, field + " must be an array of three numbers, not " + Shown(value));
  }
  Eigen::Vector3d v;
  for (int i = 0; i < 3; ++i) v[i] = ReadNumber(value[static_cast<size_t>(i)], where, field);
  return v;
}

std::vector<Eigen::Vector3d> ReadVector3List(const Json& value, const std::string& where,
                                             const std::string& field) {
  if (!value.is_array()) Fail(where, field + " must be an array of [x, y, z] arrays");
  std::vector<Eigen::Vector3d> out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A bad third point of "points" is thus reported as "points" entry 2.
    out.push_back(ReadVector3(value[i], where, field + " entry " + std::to_string(i)));
  }
  return out;
}

Json WriteVector3(const Eigen::Vector3d& v) { return Json::array({v.x(), v.y(), v.z()}); }

}  // namespace orvane::runner
