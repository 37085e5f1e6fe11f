#include "audio/engine/base/SignalDoor.h"

#include "AudioPlayer.h"

#include <map>

namespace {

/// The players that have a door, and their doors. Taken before a door's own lock.
struct Doors {
    std::mutex mutex;
    std::map<const AudioPlayer*, SignalDoor*> doors;
};

Doors& doors()
{
    static auto* const doors = new Doors;
    return *doors;
}

} // namespace

SignalDoor::SignalDoor(AudioPlayer& player)
    : m_player(&player)
{
    const std::lock_guard lock(doors().mutex);
    doors().doors[&player] = this;
}

void SignalDoor::shut()
{
    const std::lock_guard listLock(doors().mutex);
    const std::lock_guard lock(m_mutex);
    if (m_player)
        doors().doors.erase(m_player);
    m_player = nullptr;
}

bool SignalDoor::handOverDeletion(AudioPlayer& player)
{
    const std::lock_guard listLock(doors().mutex);
    const auto found = doors().doors.find(&player);
    if (found == doors().doors.end())
        return false;
    SignalDoor& door = *found->second;
    const std::lock_guard lock(door.m_mutex);
    if (door.m_emitter != std::thread::id() && door.m_emitter != std::this_thread::get_id()) {
        door.m_deletesAfter = true;
        return true;
    }
    // A slot that deletes its own player on the emitting thread does so at once, as Qt allows.
    door.m_player = nullptr;
    doors().doors.erase(found);
    return false;
}

AudioPlayer* SignalDoor::enter()
{
    const std::lock_guard lock(m_mutex);
    if (m_player && !m_deletesAfter)
        m_emitter = std::this_thread::get_id();
    return m_deletesAfter ? nullptr : m_player;
}

void SignalDoor::leave(AudioPlayer& player)
{
    std::unique_lock lock(m_mutex);
    m_emitter = std::thread::id();
    if (!std::exchange(m_deletesAfter, false))
        return;
    lock.unlock();
    // The host has let go of it.
    player.destroy();
}
