#pragma once

#include <mutex>

class AudioPlayer;

/// How an engine thread tells the host one of a player's signals while the host may delete the player: a slot
/// on a direct connection may wait for the host's own thread, which is where the deletion waits. Such a
/// deletion is handed to the threads that emit, the last of which does it once its signal is over, so that
/// neither waits for the other. More than one thread may emit at a time, as when a sender is opened again
/// while a capture that its close let go of is still in a slot. The player and those threads share the door.
class SignalDoor {
public:
    explicit SignalDoor(AudioPlayer& player);

    /// Calls `emitter` with the player, unless that has gone or is going.
    template <typename Emit>
    void tell(Emit&& emitter)
    {
        Visit visit{*this};
        if (AudioPlayer* const player = enter(visit)) {
            emitter(*player);
            leave(visit, *player);
        }
    }

    /// The player's destructor: no signal begins from now on.
    void shut();

    /// As a player is to be deleted, on any thread: true when one of its signals is on its way on another
    /// thread, which then deletes it. Otherwise no signal begins from now on, and the caller deletes it.
    static bool handOverDeletion(AudioPlayer& player);

private:
    /// A thread's stay in a door, kept on its stack: a slot may delete its own player, or tell of another.
    struct Visit {
        SignalDoor& door;
        Visit* outer = nullptr;
    };

    AudioPlayer* enter(Visit& visit);
    void leave(Visit& visit, AudioPlayer& player);
    /// Of this door's emitters, those that are this thread.
    int visitsOnThisThread() const;

    static thread_local Visit* t_innermost;

    std::mutex m_mutex;
    AudioPlayer* m_player; ///< Null once it goes. Guarded by `m_mutex`, as is what follows.
    int m_emitters = 0;
    bool m_deletesAfter = false;
};
