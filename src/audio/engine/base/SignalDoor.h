#pragma once

#include <mutex>
#include <thread>

class AudioPlayer;

/// How an engine thread tells the host one of a player's signals while the host may delete the player: a slot
/// on a direct connection may wait for the host's own thread, which is where the deletion waits. Such a
/// deletion is handed to the thread that emits, which does it once the signal is over, so that neither waits
/// for the other. One thread at a time emits through a door; the player and that thread share it.
class SignalDoor {
public:
    explicit SignalDoor(AudioPlayer& player);

    /// Calls `emitter` with the player, unless that has gone or is going.
    template <typename Emit>
    void tell(Emit&& emitter)
    {
        if (AudioPlayer* const player = enter()) {
            emitter(*player);
            leave(*player);
        }
    }

    /// The player's destructor: no signal begins from now on.
    void shut();

    /// As a player is to be deleted, on any thread: true when one of its signals is on its way on another
    /// thread, which then deletes it. Otherwise no signal begins from now on, and the caller deletes it.
    static bool handOverDeletion(AudioPlayer& player);

private:
    AudioPlayer* enter();
    void leave(AudioPlayer& player);

    std::mutex m_mutex;
    AudioPlayer* m_player; ///< Null once it goes. Guarded by `m_mutex`, as is what follows.
    std::thread::id m_emitter;
    bool m_deletesAfter = false;
};
