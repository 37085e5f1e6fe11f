#pragma once

/// While one lives, the thread that made it waits on what is not the engine's own work: a call into the host,
/// or the network. An exit that would wait for the thread's own work to its end gives up on such a wait as
/// it gives up on any thread that is stuck. Cheap, and nests; any thread.
class OutsideWait {
public:
    OutsideWait();
    ~OutsideWait();

    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;
};
