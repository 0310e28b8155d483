#include "runner/formats/json/SceneJsonStream.h"

#include <optional>

#include "runner/common/InputError.h"
#include "runner/formats/json/ClipJson.h"
#include "runner/formats/json/ContentJson.h"
#include "runner/formats/json/JsonBuild.h"
#include "runner/formats/json/JsonValues.h"
#include "runner/formats/json/SceneJsonParts.h"
#include "runner/formats/json/SourceFileJson.h"
#include "runner/formats/json/WeightRowJson.h"
#include "runner/record/EnvelopeBudget.h"

namespace orvane::runner {

namespace {

// The element checks run as a held array streams by: no place to name yet
// (an entry's name may come after its points), so a failure only marks the
// element for ReadObject to read again.
const std::string kNowhere;

// The arrays of a scene file that stream, and what they stream into.
enum class Stream { kEntries, kPoints, kPolygons, kWeightRows };

struct ActiveStream {
  Stream kind;
  size_t held = 0;   // the index into the held arrays of its kind
  size_t limit = 0;  // polygons: the mesh's points; weight rows: the deformers
};

// A mesh's envelope keys, kept from its entry until every object is read.
struct PendingEnvelopes {
  size_t object = 0;
  std::optional<Json> envelope, envelopes;
};

class SceneStream : public JsonStreamHooks {
 public:
  explicit SceneStream(const std::string& source) : source_(source) {}

  bool StreamArray(const JsonPath& path) override {
    std::optional<ActiveStream> stream = Choose(path);
    if (stream) active_.push_back(*stream);
    return stream.has_value();
  }

  void TakeElement(const JsonPath& path, Json&& element) override {
    const ActiveStream& stream = active_.back();
    const size_t index = path.back().index;
    if (stream.kind == Stream::kEntries) {
      TakeEntry(std::move(element), index);
      return;
    }
    // After a bad entry nothing more is read: the rest is only parsed.
    if (entryError_) return;
    switch (stream.kind) {
      case Stream::kEntries:
        return;
      case Stream::kPoints:
        Hold(held_.points[stream.held], std::move(element), index, [](const Json& e, auto& values) {
          values.push_back(ReadVector3(e, kNowhere, kNowhere));
        });
        return;
      case Stream::kPolygons:
        Hold(held_.polygons[stream.held], std::move(element), index,
             [limit = stream.limit](const Json& e, auto& values) {
               values.push_back(ReadPolygon(e, limit, kNowhere, kNowhere));
             });
        return;
      case Stream::kWeightRows:
        Hold(held_.weightRows[stream.held], std::move(element), index,
             [count = stream.limit](const Json& e, auto& values) {
               // A row past the envelope budget is held as the first bad
               // one: no more rows are spent on, and ReadEnvelope refuses
               // the envelope with the figures before it reads that row.
               CheckEnvelopeBudget(values.size() / count + 1, count, 0, kNowhere);
               const size_t start = values.size();
               try {
                 ReadWeightRow(e, count, kNowhere, kNowhere, values);
               } catch (const InputError&) {
                 values.resize(start);
                 throw;
               }
             });
        return;
    }
  }

  Json EndArray(const JsonPath&) override {
    const ActiveStream stream = active_.back();
    active_.pop_back();
    return HeldPlaceholder(stream.held);
  }

  // Reads what waited for the whole document, in the order ReadSceneJson
  // checks a document.
  SceneRecord Finish(const Json& doc) {
    CheckSceneDocument(doc, source_);
    if (entryError_) throw *entryError_;
    for (PendingEnvelopes& pending : envelopes_) {
      ReadMeshEnvelopes(pending.envelope ? &*pending.envelope : nullptr,
                        pending.envelopes ? &*pending.envelopes : nullptr, source_, held_,
                        record_.objects[pending.object]);
    }
    envelopes_.clear();
    if (const Json* selection = Member(doc, "selection")) {
      record_.selection = ReadSelection(*selection, source_);
    }
    if (const Json* content = Member(doc, "content")) {
      record_.content = ReadContentJson(*content, source_);
    }
    CheckFaceMaterialsJson(record_, source_);
    if (const Json* file = Member(doc, "file")) record_.file = ReadSourceFile(*file, source_);
    if (const Json* clips = Member(doc, "clips")) record_.clips = ReadClipsJson(*clips, source_);
    return std::move(record_);
  }

 private:
  // The stream the array starting at path is, if any: the document's
  // "objects", and in an entry its "points", its "polygons" (once its
  // points came whole, so that indices can be checked) and the "weights"
  // of an envelope whose "deformers" came before them.
  std::optional<ActiveStream> Choose(const JsonPath& path) {
    const size_t depth = path.size();
    if (depth == 1) {
      if (path[0].value.is_object() && path[0].key == "objects")
        return ActiveStream{Stream::kEntries};
      return std::nullopt;
    }
    if (depth < 3 || !path[1].streamed || !path[2].value.is_object()) return std::nullopt;
    const JsonFrame& entry = path[2];
    if (depth == 3 && entry.key == "points") {
      held_.points.emplace_back();
      return ActiveStream{Stream::kPoints, held_.points.size() - 1};
    }
    if (depth == 3 && entry.key == "polygons") {
      const Json* points = Member(entry.value, "points");
      if (!points || !IsHeld(*points)) return std::nullopt;
      const auto& pointArray = held_.points[points->get_binary().subtype()];
      if (pointArray.firstBad) return std::nullopt;
      held_.polygons.emplace_back();
      return ActiveStream{Stream::kPolygons, held_.polygons.size() - 1, pointArray.count};
    }
    const bool inEnvelope = depth == 4 && entry.key == "envelope";
    const bool inEnvelopes = depth == 5 && entry.key == "envelopes" && path[3].value.is_array();
    if (!inEnvelope && !inEnvelopes) return std::nullopt;
    const JsonFrame& envelope = path.back();
    if (!envelope.value.is_object() || envelope.key != "weights") return std::nullopt;
    const Json* deformers = Member(envelope.value, "deformers");
    if (!deformers || !deformers->is_array() || deformers->empty()) return std::nullopt;
    held_.weightRows.emplace_back();
    return ActiveStream{Stream::kWeightRows, held_.weightRows.size() - 1, deformers->size()};
  }

  template <class T, class Check>
  static void Hold(HeldArray<T>& array, Json&& element, size_t index, Check check) {
    ++array.count;
    if (array.firstBad) return;
    try {
      check(element, array.values);
    } catch (const InputError&) {
      array.firstBad = std::move(element);
      array.firstBadIndex = index;
    }
  }

  // Reads an entry into the record, keeping a mesh's envelopes for later.
  // After the first bad entry the rest are parsed but not read: its error
  // is given once the document's own keys are checked.
  void TakeEntry(Json&& entry, size_t index) {
    if (entryError_) return;
    try {
      ObjectRecord object = ReadObject(entry, index, source_, held_);
      if (object.kind == ObjectKind::kMesh) {
        PendingEnvelopes pending{record_.objects.size(), {}, {}};
        if (Json* e = FindMember(entry, "envelope")) pending.envelope = std::move(*e);
        if (Json* e = FindMember(entry, "envelopes")) pending.envelopes = std::move(*e);
        if (pending.envelope || pending.envelopes) envelopes_.push_back(std::move(pending));
      }
      record_.objects.push_back(std::move(object));
    } catch (const InputError& e) {
      entryError_ = e;
    }
  }

  static Json* FindMember(Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  const std::string& source_;
  SceneRecord record_;
  HeldArrays held_;
  std::vector<ActiveStream> active_;
  std::vector<PendingEnvelopes> envelopes_;
  std::optional<InputError> entryError_;
};

}  // namespace

SceneRecord ReadSceneText(const std::string& text, const std::string& source) {
  SceneStream stream(source);
  const Json doc = ParseJsonStream(text, source, &stream);
  return stream.Finish(doc);
}

}  // namespace orvane::runner
