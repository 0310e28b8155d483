// A record source, compiled with exactly the record folder's include flags,
// sees the record and the common folder. It must compile.
#include "runner/common/InputError.h"
#include "runner/record/SceneRecord.h"

int RunnerRecordProbe() { return static_cast<int>(orvane::runner::SceneRecord{}.objects.size()); }
