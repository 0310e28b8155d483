// What the sources of the control face (namespace host) share: the scene's
// registry, ids, kinds, objects and reference access under short names.
#pragma once

#include "Scene.h"
#include "control/Host.h"

namespace host {

using detail::Current;
using detail::Id;
using detail::Kind;
using detail::Object;
using detail::RefAccess;

}  // namespace host
