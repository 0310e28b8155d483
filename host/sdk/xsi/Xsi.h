// The whole SDK face of the stand-in host.
#pragma once

#include "XsiApplication.h"
#include "XsiChain.h"
#include "XsiConstants.h"
#include "XsiEnvelope.h"
#include "XsiMath.h"
#include "XsiObjects.h"
#include "XsiPlugin.h"
#include "XsiRef.h"
#include "XsiStatus.h"
#include "XsiString.h"
#include "XsiValue.h"
