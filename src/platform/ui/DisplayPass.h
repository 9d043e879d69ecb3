#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

/// Work that only a drawn picture needs, put off until a frame is drawn. Something that
/// changes many times between two frames (a rope stepped at every tick) asks for its views to
/// be placed; the placing then runs once, just before the next frame is drawn, however many
/// changes came between, and not at all while nothing is drawn (a headless level play).
///
/// The renderer runs the pass before it draws a frame; code that reads such views' places
/// outside drawing runs it first. One thread (the main one) only.
class DisplayPass {
public:
    /// One owner's placing. The owner keeps it; a placement destroyed while asked for leaves
    /// the pass at once, so nothing runs for an owner that is gone.
    class Placement {
    public:
        explicit Placement(std::function<void()> place);
        ~Placement();
        Placement(const Placement&) = delete;
        Placement& operator=(const Placement&) = delete;

        /// Has the placing run before the next frame; asking again before then adds nothing.
        void ask();
        /// Asked for and not run yet.
        bool pending() const { return queued; }

    private:
        friend class DisplayPass;
        std::function<void()> place;
        bool queued = false;
        std::uint64_t askedInPass = 0;
    };

    /// Runs every placing asked for since the last pass, in the order asked. One asked for
    /// while the pass runs waits for the next pass.
    static void run();
    /// Placings waiting for the next pass.
    static std::size_t pendingCount();
};

} // namespace platform
