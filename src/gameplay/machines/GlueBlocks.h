#pragma once

struct MachineContext;

/// The glue blocks of the level: when the jar's bottom touches one, the jar is set on top of
/// it (70 points from its centre on tablets, 39 on phones, along the block's up direction),
/// welded to it for the 8.0 s of the glue animation, and let go; each block catches the jar
/// once.
class GlueBlocks {
public:
    explicit GlueBlocks(MachineContext& context) : context(context) {}

    /// One pass over the glue blocks; also during the level-start zoom. Does nothing once
    /// the jar is lost, even earlier in the same tick.
    void checkGlueBlockConditions();

    /// The direction from a block turned by `theta` to the jar it holds, in radians: π/2
    /// (straight up) for a level block, turned by slightly less than the block's tilt.
    static float holdDirection(float theta);
    /// The distance from the block's centre to the jar's, in points.
    double holdDistance() const;

private:
    void hold(int i);
    void release(int i);

    MachineContext& context;
};
