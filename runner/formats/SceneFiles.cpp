/*
 * Picks the reader, check and writer for a path from the format table and turns the host's scene
 * into the bytes of an output file. The saving overloads lead into one another: the host scene is
 * recorded, completed from the source record, written to bytes, and those bytes are checked before
 * they are returned. Nothing here writes to disk.
 */
#include "runner/formats/SceneFiles.h"

#include "runner/common/InputError.h"
#include "runner/formats/WrittenReadBack.h"
#include "runner/record/ContentCarry.h"
#include "runner/record/HostSceneRecord.h"

namespace orvane::runner {

SceneInput ReadSceneInput(const std::string& path) { return FormatOf(path).read(path); }

void CheckOutputFormat(const std::string& path) {
  if (FormatOf(path).write) return;
  throw InputError(path + ": unknown output format \"" + ExtensionOf(path) + "\" (write " +
                   WrittenFormatsText() + ")");
}

void CheckOutputHolds(const std::string& path, const SceneRecord& record,
                      const std::string& source) {
  CheckOutputFormat(path);
  // A null check means the format holds every record it writes, so there is nothing to refuse.
  if (FormatOf(path).check) FormatOf(path).check(record, source);
}

std::string FormatSceneOutput(const std::string& path) { return FormatSceneOutput(path, {}, {}); }

std::string FormatSceneOutput(const std::string& path, const SceneRecord& source,
                              const std::vector<ClipRecord>& clips) {
  // Tested before the host scene is recorded, so an unknown extension fails before that work is
  // done.
  CheckOutputFormat(path);
  return FormatSceneOutput(path, RecordSceneOutput(source, clips));
}

SceneRecord RecordSceneOutput(const SceneRecord& source, const std::vector<ClipRecord>& clips) {
  SceneRecord saved = RecordHostScene();
  CarryContent(source, saved);
  // The file name comes from the source and the clips from the caller, whatever the steps above
  // put there.
  saved.file = source.file;
  saved.clips = clips;
  return saved;
}

std::string FormatSceneOutput(const std::string& path, SceneRecord&& saved) {
  // This overload can be called directly, and the write pointer used below is null for an
  // extension that is only read.
  CheckOutputFormat(path);
  std::string bytes;
  {
    // Moved into a local because saved is only a reference to the caller's record, which would
    // otherwise keep its memory past the closing brace.
    const SceneRecord written = std::move(saved);
    bytes = FormatOf(path).write(written);
  }  // the record freed before the bytes are read back
  CheckWrittenReadsBack(path, bytes);
  return bytes;
}

}  // namespace orvane::runner
