// The world: the battle's logic tick, which calls every battle subsystem once in a fixed
// order, and the battle frame, which composes the battlefield layer by layer.
#pragma once

class TWorld {
public:
    void LogicTick();
    // Composes the battle frame into the back buffer and presents it; with Restore the
    // sprites drawn over the background are taken off again afterwards.
    void Frame(bool Restore);
};

extern TWorld World;
