#include "platform/ui/DisplayPass.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>

namespace platform {

namespace {

// Never destroyed: owners kept in other statics (a level's ropes) may leave it at exit, after
// this file's statics are gone.
std::deque<DisplayPass::Placement*>& askedPlacements() {
    static auto* asked = new std::deque<DisplayPass::Placement*>;
    return *asked;
}

// Counts the passes; a placing asked for during a pass carries the new count and waits.
std::uint64_t& passNumber() {
    static std::uint64_t number = 0;
    return number;
}

} // namespace

DisplayPass::Placement::Placement(std::function<void()> placeViews) : place(std::move(placeViews)) {
}

DisplayPass::Placement::~Placement() {
    if (!queued)
        return;
    auto& asked = askedPlacements();
    asked.erase(std::remove(asked.begin(), asked.end(), this), asked.end());
}

void DisplayPass::Placement::ask() {
    if (queued)
        return;
    queued = true;
    askedInPass = passNumber();
    askedPlacements().push_back(this);
}

void DisplayPass::run() {
    auto& asked = askedPlacements();
    const std::uint64_t pass = passNumber()++;
    // One placing at a time from the front: a placing may ask again (it goes to the back, for
    // the next pass), or destroy another placement (which leaves the list by itself).
    while (!asked.empty() && asked.front()->askedInPass <= pass) {
        Placement* next = asked.front();
        asked.pop_front();
        next->queued = false;
        if (next->place)
            next->place();
    }
}

std::size_t DisplayPass::pendingCount() {
    return askedPlacements().size();
}

} // namespace platform
