#include "audio/engine/receive/NetworkVoice.h"

#include "AudioPlayer.h"

NetworkVoice::NetworkVoice(std::unique_ptr<NetworkAudioReader> reader, std::shared_ptr<Player> player,
                           bool tellsLevel)
    : m_reader(std::move(reader))
    , m_player(std::move(player))
{
    m_level.setEnabled(tellsLevel);
}

void NetworkVoice::fill(std::span<int16_t> out)
{
    m_reader->fill(out);
    if (const auto level = m_level.add(out))
        m_untoldLevel = level;
}

void NetworkVoice::callHost()
{
    m_reader->ask_for_missing();
    const auto level = std::exchange(m_untoldLevel, std::nullopt);
    if (!level || m_isClosed)
        return;

    // The player waits for this as it goes, unless it goes from inside the slot, on this thread.
    const std::lock_guard lock(m_player->mutex);
    if (m_player->player && !m_isClosed)
        emit m_player->player->volumeChanged(*level);
}
