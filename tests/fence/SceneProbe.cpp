// A module source that reaches for the scene behind both faces. It must not
// compile with the module's include flags.
#include "binding/HostSdk.h"
#include "src/Scene.h"

int SceneProbe() { return 0; }
