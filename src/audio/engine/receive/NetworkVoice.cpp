/*
 * Fills buffers with one voice's sound and holds back its resend requests and latest level until
 * callHost, so that filling itself never calls the host.
 */
#include "audio/engine/receive/NetworkVoice.h"

#include "AudioPlayer.h"

NetworkVoice::NetworkVoice(std::unique_ptr<NetworkAudioReader> reader, std::shared_ptr<SignalDoor> player,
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

    m_player->tell([&](AudioPlayer& player) {
        // Looked at again, since the voice may have been closed after the check above.
        if (!m_isClosed)
            emit player.volumeChanged(*level);
    });
}
