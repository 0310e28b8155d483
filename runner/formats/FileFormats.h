// The one table of the files the runner reads and writes: per extension,
// its reader, its writer and the words that messages and --help use for
// it. The dispatch (SceneFiles.h), the messages and the command line's help
// all read this table, so a new format is one row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/formats/rig/ImportReport.h"
#include "runner/formats/rig/RigRules.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// A scene read from a file, and how it was imported when it is a rig file.
struct SceneInput {
  SceneRecord record;
  std::optional<ImportReport> import;  // none for scene files
  std::optional<RigSource> rig;        // a rig file's own data; none for scene files
};

// One row of the table.
struct FileFormat {
  const char* extension;  // lower case with its dot (".json"); "" for every other extension
  const char* readAs;     // what a file of it is read as: "a scene file", "a rig file"
  const char* writtenAs;  // the format it is written in: "the scene format"; null: not written
  // Reads the file at path; throws InputError naming it when it is not
  // valid.
  SceneInput (*read)(const std::string& path);
  // The file's content for record; null when not written. Throws
  // InputError for a record the format cannot hold.
  std::string (*write)(const SceneRecord& record);
  // Throws InputError naming the object for a record that the format
  // cannot hold, before the command runs (source names the record); null
  // when it holds every record that it writes.
  void (*check)(const SceneRecord& record, const std::string& source);
  // Reads bytes that write made as the runner reads a file of the format,
  // with its rules, and throws InputError naming source when they refuse
  // them; null when the format is not read back.
  void (*readBack)(const std::string& bytes, const std::string& source);
};

// The rows, the extensions first in the order help lists them, the row of
// every other extension ("") last.
const std::vector<FileFormat>& FileFormats();

// path's extension in lower case, with its dot: ".json"; "" for none.
std::string ExtensionOf(const std::string& path);

// The row of path's extension (compared without case), or the last row.
const FileFormat& FormatOf(const std::string& path);

// The extensions that are written, grouped by format as messages and help
// say them: ".json for the scene format, .glb or .gltf for glTF".
std::string WrittenFormatsText();

// What a file given to the runner is read as, by extension: "a scene file
// (.json) or a rig file (FBX, glTF, Collada, X...)".
std::string ReadFormatsText();

}  // namespace orvane::runner
