#include "runner/formats/WrittenReadBack.h"

#include "runner/common/InputError.h"
#include "runner/formats/FileFormats.h"

namespace orvane::runner {

void CheckWrittenReadsBack(const std::string& path, const std::string& bytes) {
  const FileFormat& format = FormatOf(path);
  if (!format.readBack) return;
  // The reader names its source first; the message says it of path.
  const std::string source = "the written file";
  try {
    format.readBack(bytes, source);
  } catch (const InputError& e) {
    std::string why = e.what();
    if (why.compare(0, source.size() + 2, source + ": ") == 0) why.erase(0, source.size() + 2);
    Fail(Printable(path), "not written: the file would not read back: " + why);
  }
}

}  // namespace orvane::runner
