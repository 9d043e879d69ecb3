#pragma once

/// One point of a visual rope, in view points with y down. Its velocity is the difference
/// between its current and its previous position (Verlet integration, no damping).
class VPoint {
public:
    /// Places the point and its previous position alike, so it stands still.
    void setPos(float newX, float newY);
    /// Pulls the point down by 10 × dt; the next integration turns it into speed.
    void applyGravity(float dt);
    /// One integration step.
    void update();

    float x() const { return px; }
    float y() const { return py; }
    void setX(float value) { px = value; }
    void setY(float value) { py = value; }
    float oldX() const { return oldx; }
    float oldY() const { return oldy; }

private:
    float px = 0;
    float py = 0;
    float oldx = 0;
    float oldy = 0;
};
