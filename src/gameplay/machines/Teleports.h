#pragma once

struct MachineContext;

/// The teleports of the level, each a pair of boxes: when the jar lands on the entry box
/// and the space above the exit box is free (the loss judgement marks it entered), the jar
/// fades out in a burst of stars (0.5 s), reappears 2.5 m (1.03125 m on phones) above the
/// exit box, turned like it and at rest, and fades in (0.5 s); the entry box then leaves
/// play and the exit box becomes a plain block. An exit with something in its zone, or off
/// the screen, is blocked: a jar on its entry breaks.
class Teleports {
public:
    explicit Teleports(MachineContext& context) : context(context) {}

    /// One pass over the teleports; also during the level-start zoom. Does nothing once the
    /// jar is lost, even earlier in the same tick.
    void checkTeleportingConditions();
    /// Whether teleport `i`'s exit is free: on the screen, and nothing touching the sensor
    /// zone above it.
    bool checkTeleportingDConditions(int i) const;

    /// The jar's height above the exit box's centre, in metres.
    float heightAboveExit() const;

private:
    bool exitOnScreen(int i) const;
    void fadeOut(int i);
    void moveJar(int i);
    void finish(int i);
    void playStars(int i, bool arriving, double x, double y) const;

    MachineContext& context;
};
