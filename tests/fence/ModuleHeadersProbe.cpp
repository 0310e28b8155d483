// A module source that opens what a module source may: its own folders and
// the SDK face. It must compile, or the fence probes prove nothing.
#include "binding/HostSdk.h"
#include "chain/ElementIndex.h"
#include "envelope/EnvelopeRebind.h"
#include "job/SplitJob.h"
#include "xsi/Xsi.h"

int ModuleHeadersProbe() { return static_cast<int>(orvane::kEnvelopeTime); }
