#include "runner/formats/json/JsonBuild.h"

#include "runner/common/InputError.h"

namespace orvane::runner {

namespace {

// Objects of more keys than this look their keys up in a hash set; smaller
// ones in the members built so far.
constexpr size_t kLinearKeys = 16;

// The members of an object, as the vector they are kept in: keys are
// appended after the builder's own check, without ordered_map's search.
std::vector<std::pair<const std::string, Json>>& Members(Json& object) {
  return object.get_ref<Json::object_t&>();
}

}  // namespace

JsonBuilder::JsonBuilder(const std::string& source, JsonStreamHooks* hooks)
    : source_(source), hooks_(hooks) {}

void JsonBuilder::Put(Json&& value) {
  if (path_.empty()) {
    document_ = std::move(value);
    return;
  }
  JsonFrame& frame = path_.back();
  if (frame.streamed) {
    hooks_->TakeElement(path_, std::move(value));
    ++path_.back().index;
  } else if (frame.value.is_object()) {
    Members(frame.value).emplace_back(std::move(frame.key), std::move(value));
  } else {
    frame.value.get_ref<Json::array_t&>().push_back(std::move(value));
    ++frame.index;
  }
}

void JsonBuilder::Close() {
  JsonFrame& frame = path_.back();
  Json value = frame.streamed ? hooks_->EndArray(path_) : std::move(frame.value);
  path_.pop_back();
  Put(std::move(value));
}

bool JsonBuilder::null() {
  Put(Json());
  return true;
}

bool JsonBuilder::boolean(bool value) {
  Put(Json(value));
  return true;
}

bool JsonBuilder::number_integer(Json::number_integer_t value) {
  Put(Json(value));
  return true;
}

bool JsonBuilder::number_unsigned(Json::number_unsigned_t value) {
  Put(Json(value));
  return true;
}

bool JsonBuilder::number_float(Json::number_float_t value, const std::string&) {
  Put(Json(value));
  return true;
}

bool JsonBuilder::string(std::string& value) {
  Put(Json(std::move(value)));
  return true;
}

bool JsonBuilder::binary(Json::binary_t& value) {
  Put(Json(std::move(value)));
  return true;
}

bool JsonBuilder::start_object(size_t) {
  JsonFrame frame;
  frame.value = Json::object();
  path_.push_back(std::move(frame));
  return true;
}

bool JsonBuilder::key(std::string& value) {
  JsonFrame& frame = path_.back();
  auto& members = Members(frame.value);
  bool repeated = false;
  if (frame.keys) {
    repeated = !frame.keys->insert(value).second;
  } else {
    for (const auto& member : members) repeated = repeated || member.first == value;
    if (!repeated && members.size() >= kLinearKeys) {
      frame.keys = std::make_unique<std::unordered_set<std::string>>();
      for (const auto& member : members) frame.keys->insert(member.first);
      frame.keys->insert(value);
    }
  }
  if (repeated) {
    throw InputError(source_ + ": the key " + Shown(Json(value)) + " appears twice in one object");
  }
  frame.key = std::move(value);
  return true;
}

bool JsonBuilder::end_object() {
  Close();
  return true;
}

bool JsonBuilder::start_array(size_t) {
  JsonFrame frame;
  frame.streamed = hooks_ && hooks_->StreamArray(path_);
  if (!frame.streamed) frame.value = Json::array();
  path_.push_back(std::move(frame));
  return true;
}

bool JsonBuilder::end_array() {
  Close();
  return true;
}

bool JsonBuilder::parse_error(size_t position, const std::string&, const Json::exception& error) {
  // nlohmann-json reports a number beyond a double's range as an
  // out_of_range error (406), and everything else as a parse_error.
  failure_ = JsonParseFailure{position, error.id == 406, error.what()};
  return false;
}

}  // namespace orvane::runner
