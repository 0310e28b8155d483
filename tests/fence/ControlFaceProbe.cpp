// A module source that reaches for the control face as the stand-in's users
// name it. It must not compile with the module's include flags.
#include "control/Host.h"
#include "plugin/HostSdk.h"

int ControlFaceProbe() { return 0; }
