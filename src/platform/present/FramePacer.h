#pragma once

namespace platform {

/// When a window's frames are due. Each frame has a deadline, the last one plus 1/60 s: the
/// run loop runs what is due up to it, then the frame is drawn and shown, so a frame lasts
/// 1/60 s however long its drawing takes, and the loop waits only for what is left. A frame
/// that ends more than a whole period late starts the deadlines afresh from then, rather
/// than catching up in a burst of frames.
///
/// Where the present waits for the display's refresh, the present is the pacing: the loop
/// runs only what is due when it returns and draws at once. A present said to wait that keeps
/// coming back early is not trusted any longer, and the deadlines pace the frames again.
class FramePacer {
public:
    static constexpr double kPeriod = 1.0 / 60;

    /// Deadlines from `now` on; `presentWaits` when the present is said to wait for the
    /// display's refresh.
    FramePacer(double now, bool presentWaits);

    /// The time the run loop runs up to before the next frame is drawn, with the clock at
    /// `now`. Never later than one period from now.
    double nextFrame(double now);
    /// The frame was shown at `at`.
    void presented(double at);

    /// The deadline of the frame last begun (with a present that paces, the time it began).
    double lastDeadline() const { return deadline; }
    /// Whether the present paces the frames (rather than the deadlines).
    bool presentPaces() const { return presentWaits; }

private:
    double deadline;
    bool presentWaits;
    double lastPresent;
    int earlyPresents = 0;
};

} // namespace platform
