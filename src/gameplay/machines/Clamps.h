#pragma once

struct MachineContext;

/// The clamps of the level: each lies in wait beside the jar's path and, as soon as the jar
/// comes level with it (whole metres between their heights, truncated: −1 to 1 on tablets,
/// 0 on phones), slides sideways at 3 m/s (1.5 on phones) for the rest of the level,
/// through whatever lies in its way. A jar that touches a clamp breaks (the loss judgement).
class Clamps {
public:
    explicit Clamps(MachineContext& context) : context(context) {}

    /// One pass over the clamps; also during the level-start zoom. Does nothing once the
    /// jar is lost, even earlier in the same tick.
    void checkClampConditions();
    /// A shielded jar knocks clamp `i` away on phones: its body leaves the world at once and
    /// its view fades out in 1.0 s; its entry is emptied.
    void knockAway(int i);

    float speed() const;

private:
    MachineContext& context;
};
