// A record source that reaches for a format. It must not compile with the
// record folder's include flags: formats depend on the record, not back.
#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

int RecordFormatProbe() { return 0; }
