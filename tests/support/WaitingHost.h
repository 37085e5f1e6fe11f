#pragma once

#include <functional>

/// A host whose callback or slot, once armed, waits for the host's own thread while that thread closes what
/// called it: as a host does whose transport or objects live on that thread. One call at a time.
namespace WaitingHost {

/// Has the next `inCall` wait.
void arm();

/// From the host's callback or slot, on the engine's thread. Returns at once unless armed.
void inCall();

/// On the host's thread: once a call waits, runs `close`, and ends the process should that not return.
void closeWhileACallWaits(const std::function<void()>& close);

/// Whether an armed call has begun, and has not come back.
bool isWaiting();

} // namespace WaitingHost
