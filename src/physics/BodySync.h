#pragma once

class b2World;

/// Moves every element view to its body: centre (32·x, H − 32·y), rotated by minus the
/// body's angle. Fixed blocks keep the views their maker placed (taller than their bodies)
/// when `keepFixedBlocks` is set, as the gameplay screen does.
void syncViewsToBodies(b2World& world, bool keepFixedBlocks);
