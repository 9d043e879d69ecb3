#pragma once

#include "platform/foundation/Calendar.h"

/// The moment the play session began, as a local date and time of day. Taken at launch and
/// again each time the application returns to the foreground; the play-time achievements
/// count the minutes since it.
platform::DateComponents& sessionStartTime();

/// Sets `sessionStartTime` to the current time of the process clock.
void restartSessionClock();

/// The player ticked the opt-out box of the shop-promotion pop-up. Not stored between runs.
bool& promoPopupOptOut();
