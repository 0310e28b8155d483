// A module source that reaches for the control face as the stand-in's users
// name it. It must not compile with the module's include flags.
#include "binding/HostSdk.h"
#include "control/Host.h"

int ControlFaceProbe() { return 0; }
