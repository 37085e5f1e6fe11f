#include "audio/engine/base/SignalDoor.h"

#include "AudioPlayer.h"

#include <map>
#include <utility>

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
    // A second door for one player, as a send chain that runs by itself may make, only emits.
    doors().doors.try_emplace(&player, this);
}

void SignalDoor::shut()
{
    const std::lock_guard listLock(doors().mutex);
    const std::lock_guard lock(m_mutex);
    if (const auto found = doors().doors.find(m_player);
        found != doors().doors.end() && found->second == this)
        doors().doors.erase(found);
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
    if (door.m_emitters > door.visitsOnThisThread()) {
        door.m_deletesAfter = true;
        return true;
    }
    // A slot that deletes its own player on the emitting thread does so at once, as Qt allows.
    door.m_player = nullptr;
    doors().doors.erase(found);
    return false;
}

thread_local SignalDoor::Visit* SignalDoor::t_innermost = nullptr;

int SignalDoor::visitsOnThisThread() const
{
    int visits = 0;
    for (const Visit* visit = t_innermost; visit; visit = visit->outer)
        visits += &visit->door == this ? 1 : 0;
    return visits;
}

AudioPlayer* SignalDoor::enter(Visit& visit)
{
    const std::lock_guard lock(m_mutex);
    if (!m_player || m_deletesAfter)
        return nullptr;
    ++m_emitters;
    visit.outer = std::exchange(t_innermost, &visit);
    return m_player;
}

void SignalDoor::leave(Visit& visit, AudioPlayer& player)
{
    t_innermost = visit.outer;
    std::unique_lock lock(m_mutex);
    if (--m_emitters > 0 || !std::exchange(m_deletesAfter, false))
        return;
    lock.unlock();
    // The host has let go of it.
    player.destroy();
}
