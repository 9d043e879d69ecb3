/*
 * Keeps the application's shared state in one lazily built object and hands out references to its
 * parts, so that callers read and write the same values. `resetSharedRecords` returns that object
 * to its start state, and the level records with it.
 */
#include "shared/SharedRecords.h"

#include "platform/foundation/Clock.h"
#include "shared/LevelRecords.h"

namespace {
struct Records {
    NavigationState navigation;
    AppStatus app;
    AudioSwitches audio;
    ProgressMirror mirror;
    platform::DateComponents sessionStart;
    bool promoOptOut = false;
    PromoPopupState promo;
    ProgressTables tables;
    SharedServices services;
};

// A local static is built on the first call, so the records are ready even for code that runs
// before `main`.
Records& records() {
    static Records all;
    return all;
}
} // namespace

NavigationState& navigationState() {
    return records().navigation;
}

AppStatus& appStatus() {
    return records().app;
}

AudioSwitches& audioSwitches() {
    return records().audio;
}

ProgressMirror& progressMirror() {
    return records().mirror;
}

platform::DateComponents& sessionStartTime() {
    return records().sessionStart;
}

void restartSessionClock() {
    records().sessionStart =
        platform::Calendar::components(platform::Clock::current().absoluteTime());
}

bool& promoPopupOptOut() {
    return records().promoOptOut;
}

PromoPopupState& promoPopupState() {
    return records().promo;
}

ProgressTables& progressTables() {
    return records().tables;
}

SharedServices& sharedServices() {
    return records().services;
}

std::vector<int> makeLevelShellValues() {
    std::vector<int> values;
    values.reserve(144);
    for (int index = 0; index < 144; ++index) {
        int pack = index / 24;
        int levelInPack = index % 24 + 1;
        if (pack >= 4) {
            values.push_back(40);
            continue;
        }
        // Index 53, for example, is pack 2, level 6, which gives 30 + 5 = 35.
        int base = pack < 2 ? 25 : 30;
        int step = levelInPack <= 5 ? 0 : levelInPack <= 15 ? 5 : 10;
        values.push_back(base + step);
    }
    return values;
}

void resetSharedRecords() {
    // Move the services out first, so that whatever they release on the way finds the
    // records already in their start state.
    Records old = std::move(records());
    // Assigned in place, so references handed out earlier stay valid and now show the start
    // values.
    records() = Records{};
    resetLevelRecords();
}
