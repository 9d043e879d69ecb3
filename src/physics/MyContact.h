#pragma once

class b2Fixture;

/// One touching pair, with the fixtures exactly as the engine's contact names them.
struct MyContact {
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    bool operator==(const MyContact&) const = default;
};
