#pragma once

#include <atomic>

/// Where a sender's capture thread stands towards the host, so that a close on the host's thread need not
/// wait for a call into the host, which may wait for that very thread: the close lets go of the capture
/// thread instead, which then touches nothing of the player when the call comes back.
class HostCallGate {
public:
    /// Capture thread, before it calls the host. False once the player has let go.
    bool enter()
    {
        State inEngine = State::InEngine;
        return m_state.compare_exchange_strong(inEngine, State::InHost);
    }

    /// Capture thread, as the call comes back. False when the player let go meanwhile.
    bool leave()
    {
        State inHost = State::InHost;
        return m_state.compare_exchange_strong(inHost, State::InEngine);
    }

    /// The player's thread: lets go of a capture thread that is calling the host. False when it is not.
    bool letGoOfACall()
    {
        State inHost = State::InHost;
        return m_state.compare_exchange_strong(inHost, State::LetGo);
    }

private:
    enum class State { InEngine, InHost, LetGo };
    std::atomic<State> m_state = State::InEngine;
};
