#pragma once

struct MachineContext;
class b2Body;

/// The guns of the level: gun i fires on every multiple of 200 + 20 × i of its tick count,
/// which starts at 150 (so its first shot comes on the (51 + 20 × i)-th check after the
/// zoom): a 0.1 s firing animation, then a bullet that leaves the gun's centre along its
/// angle at 1 m/s (0.5 on phones). A bullet that touches something is blasted, breaking ice
/// it hit; one that hits the jar breaks it unless the shield is on (the contact rules). A
/// bullet that leaves the screen is taken away. Each gun has 100 bullet slots; after its
/// 100th bullet in a level a gun stops firing.
class Guns {
public:
    explicit Guns(MachineContext& context) : context(context) {}

    /// The level start and the teardown: no bullet hit is waiting any more.
    void levelStarted();
    void levelEnded();
    /// One pass over the guns and the waiting bullet hits; the tick sends it after the zoom.
    void checkGunConditions();
    void fireBullet(int i);
    /// The win: every bullet in flight bursts where it is.
    void blastBulletsInFlight();

private:
    void bulletHitIce();
    void bulletHit();
    void bulletsLeavingTheScreen();
    void bulletSound();
    void burst(b2Body* bullet);

    MachineContext& context;
};
