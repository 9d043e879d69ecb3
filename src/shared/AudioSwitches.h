#pragma once

/// The two sound switches. Not stored between runs: the root view controller's set-up turns
/// both on at every launch, whatever the player chose before.
struct AudioSwitches {
    bool musicEnabled = false;
    bool soundEnabled = false;
};

AudioSwitches& audioSwitches();
