#pragma once

class VPoint;

/// A stick of fixed rest length between two rope points (owned by the rope).
class VStick {
public:
    /// The rest length is the points' distance at this moment.
    VStick(VPoint* pointA, VPoint* pointB);

    /// Moves both points halfway toward the rest length: a stick that is too long pulls
    /// its ends in, one too short pushes them apart. Only current positions move, so the
    /// correction also changes the points' speed. Coincident points are left alone.
    void contract();

    VPoint* getPointA() const { return pointA; }
    VPoint* getPointB() const { return pointB; }
    float restLength() const { return hypotenuse; }

private:
    VPoint* pointA = nullptr;
    VPoint* pointB = nullptr;
    float hypotenuse = 0;
};
