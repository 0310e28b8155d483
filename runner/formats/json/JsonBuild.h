// Building a JSON document from nlohmann-json's SAX events, in one pass
// and with no rescans: a key repeated in one object is found as it is read
// (the keys of a large object through a hash set), and the elements of
// chosen arrays are handed to the caller one by one as they are complete,
// never held together, so that a reader can fill its record as the
// document streams by.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/formats/json/JsonText.h"

namespace orvane::runner {

// One open array or object on the path to the value being parsed.
struct JsonFrame {
  Json value;             // the container built so far; null for a streamed array
  std::string key;        // an object's: the key of the member being parsed
  size_t index = 0;       // an array's: how many elements came before the one being parsed
  bool streamed = false;  // an array whose elements go to JsonStreamHooks::TakeElement
  std::unique_ptr<std::unordered_set<std::string>> keys;  // a large object's keys
};
using JsonPath = std::vector<JsonFrame>;

// What a streaming reader does with the arrays of a document.
class JsonStreamHooks {
 public:
  virtual ~JsonStreamHooks() = default;
  // Called as an array starts, path leading to it (path.back() is the
  // container that holds it, with its key or index); true: its elements
  // are streamed.
  virtual bool StreamArray(const JsonPath& path) = 0;
  // Takes element path.back().index of the streamed array path.back(), once
  // it is complete.
  virtual void TakeElement(const JsonPath& path, Json&& element) = 0;
  // The value that a streamed array of path.back().index elements leaves in
  // the document, once it ends.
  virtual Json EndArray(const JsonPath& path) = 0;
};

// Where and why a parse stopped.
struct JsonParseFailure {
  size_t byte = 0;        // nlohmann-json's position: one past the byte it stopped at
  bool overflow = false;  // a number beyond the range of a double
  std::string what;       // nlohmann-json's message
};

// nlohmann-json's SAX interface, building the document as the parser
// reads it. A repeated key throws InputError "SOURCE: the key ... appears
// twice in one object" at once; a syntax error or an overflowing number
// stops the parse and is kept in failure. What TakeElement throws passes
// through. Time linear in the text; memory the document less the streamed
// arrays' elements.
class JsonBuilder {
 public:
  JsonBuilder(const std::string& source, JsonStreamHooks* hooks);

  // The document, once the parse succeeded.
  Json TakeDocument() { return std::move(document_); }
  const std::optional<JsonParseFailure>& Failure() const { return failure_; }

  bool null();
  bool boolean(bool value);
  bool number_integer(Json::number_integer_t value);
  bool number_unsigned(Json::number_unsigned_t value);
  bool number_float(Json::number_float_t value, const std::string& text);
  bool string(std::string& value);
  bool binary(Json::binary_t& value);
  bool start_object(size_t elements);
  bool key(std::string& value);
  bool end_object();
  bool start_array(size_t elements);
  bool end_array();
  bool parse_error(size_t position, const std::string& token, const Json::exception& error);

 private:
  void Put(Json&& value);
  void Close();

  const std::string& source_;
  JsonStreamHooks* hooks_;
  JsonPath path_;
  Json document_;
  std::optional<JsonParseFailure> failure_;
};

}  // namespace orvane::runner
