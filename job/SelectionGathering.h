// Turning the user's selection into the objects a run processes.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

// Appends the selected objects to out: with the "Vertex" filter, the owner
// of each selected component group; otherwise each selected 3D object, a
// branch-selected one standing for its descendants (not itself). Nothing is
// merged: an object reached twice is listed twice.
void CollectSelectedObjects(XSI::CRefArray& out);

// Appends, through the host's object model, one group per selection item
// whose first component is of class classId: a CValueArray of the owning
// object's CRef and a CRefArray of the components. An empty item is
// skipped; an item without subcomponent ends the scan.
void CollectComponentSelection(XSI::CValueArray& out, XSI::siClassID classId);

}  // namespace orvane
