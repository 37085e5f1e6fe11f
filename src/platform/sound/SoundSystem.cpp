#include "platform/sound/SoundSystem.h"

#include "platform/sound/pulse/PulseSoundSystem.h"

#include <atomic>

namespace {

std::atomic<SoundSystem*> replacement = nullptr;

} // namespace

SoundSystem& SoundSystem::instance()
{
    if (SoundSystem* const system = replacement)
        return *system;
    static auto* const real = new PulseSoundSystem;
    return *real;
}

void SoundSystem::replace(SoundSystem* system)
{
    replacement = system;
}

std::optional<SoundEndpoint> SoundSystem::findEndpoint(SoundFlow flow, const std::string& id) const
{
    for (const SoundEndpoint& endpoint : endpoints(flow)) {
        if (endpoint.id == id)
            return endpoint;
    }
    return std::nullopt;
}

void SoundSystem::addListener(SoundListener* listener)
{
    const std::lock_guard lock(m_listenersMutex);
    m_listeners.push_back(listener);
}

void SoundSystem::removeListener(SoundListener* listener)
{
    const std::lock_guard lock(m_listenersMutex);
    std::erase(m_listeners, listener);
}

void SoundSystem::announce(const SoundEvent& event)
{
    const std::lock_guard lock(m_listenersMutex);
    for (SoundListener* listener : m_listeners)
        listener->onSoundEvent(event);
}
