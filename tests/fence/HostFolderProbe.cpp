// A module source that reaches for the control face through the repository
// root. It must not compile with the module's include flags.
#include "host/control/Host.h"
#include "plugin/HostSdk.h"

int HostFolderProbe() { return 0; }
