#pragma once

#include "shared/AppStatus.h"
#include "shared/AudioSwitches.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"
#include "shared/PromoPopupState.h"
#include "shared/SessionClock.h"
#include "shared/SharedServices.h"

/// Puts every shared record of the application shell back to its process-start state (all
/// zero, none or empty), drops the shared services and resets the level records. The test host
/// calls it before and after every test.
void resetSharedRecords();
