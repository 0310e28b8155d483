// A module source that reaches for the control face through the repository
// root. It must not compile with the module's include flags.
#include "binding/HostSdk.h"
#include "host/control/Host.h"

int HostFolderProbe() { return 0; }
