/*
 * Opens and closes the sound of one remote participant and, in between, passes packets and pulls
 * on to a shared voice. An open checks type and ids, prepares a decoding reader, wraps it in the
 * voice and picks a route: the mixer with echo cancellation on, a feeder and playout of its own
 * with it off. On both routes the voice is filled before the host is called. Feeding a packet and
 * reading a frame use the voice unchecked, so they need a successful open and no close since.
 */
#include "audio/engine/receive/ZavAudioNetworkPlayer.h"

#include "audio/engine/mix/ZavAudioMixer.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "audio/engine/ownplayout/NetworkAudioPlayout.h"
#include "audio/engine/ownplayout/PlayoutFeeder.h"
#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "audio/engine/receive/NetworkAudioReader.h"
#include "core/Clock.h"
#include "core/MediaProtocolCallbacks.h"

#include <QDebug>

namespace {

/// What the output may be handed ahead of what it plays: all that it holds, which an output that has just
/// opened takes at once.
constexpr size_t kHandOverSamples = kOutputBufferMs / kChunkMs * kPlayoutFormat.chunkSamples();

/// The ids are sign-extended, as they are in the registry.
NetworkAudioReader::Retransmit askHost(bool isWebcam, int64_t cid, int64_t uid)
{
    const auto* const callback =
        isWebcam ? &MediaProtocolCallbacks::retransWebcamAudio : &MediaProtocolCallbacks::retransScreenAudio;
    // Copies both ids, so a resend request names those of the open even if the player's change
    // later.
    return [=](std::vector<unsigned>& numbers) { (*callback)(cid, uid, numbers); };
}

} // namespace

ZavAudioNetworkPlayer::ZavAudioNetworkPlayer()
    : m_self(std::make_shared<SignalDoor>(*this))
{
}

ZavAudioNetworkPlayer::~ZavAudioNetworkPlayer()
{
    qInfo().noquote().nospace() << "ZavAudioNetworkPlayer::~ZavAudioNetworkPlayer(), name " << objectName();
    close_audio();
    m_self->shut();
}

bool ZavAudioNetworkPlayer::canOpen()
{
    const int type = get_player_type();
    if (m_voice)
        qWarning("ZavAudioNetworkPlayer:: audio has started, stop last one, then start again");
    else if (classRoomID == -1 || remoteUserID == -1)
        qWarning("-1 == classRoomID || -1 == remoteUserID, set them firstly");
    else if (type != AUDIO_REMOTE_WEBCAM && type != AUDIO_REMOTE_SCREEN)
        qWarning() << "do not support this audio type" << type;
    else
        return true;
    return false;
}

int ZavAudioNetworkPlayer::open_audio(const QString&)
{
    if (!canOpen())
        return -1;
    const int type = get_player_type();
    qWarning().nospace() << "start audio type is " << type;
    qInfo().nospace() << "A: REMOTE_AV_PLAY_DELAY_MS : " << MediaProtocolCallbacks::getDelay();

    m_isWebcam = type == AUDIO_REMOTE_WEBCAM;
    auto reader = std::make_unique<NetworkAudioReader>(askHost(m_isWebcam, classRoomID, remoteUserID));
    if (!reader->init_opus_audio_decode())
        return -1;
    m_voice = std::make_shared<NetworkVoice>(std::move(reader), m_self, m_tellsLevel);

    // Decided once per open. The close goes by m_playout instead of asking again, so a setting
    // changed meanwhile can't send it down the wrong route.
    if (ZavAudioProcess::instance()->aec_enabled())
        ZavAudioMixer::instance()->add_player(this);
    else
        startOwnPlayout();
    // Comes after the voice is made, because feed_audio_data dereferences it.
    ZavAudioMixer::register_network_player(this, type, classRoomID, remoteUserID);
    return 0;
}

void ZavAudioNetworkPlayer::startOwnPlayout()
{
    auto handOver = std::make_shared<PlayoutHandOver>(kHandOverSamples, Clock::nowMs());
    m_feeder = makeWorker<PlayoutFeeder>(
        [voice = m_voice](std::span<int16_t> out) {
            voice->fill(out);
            voice->callHost();
        },
        handOver);
    m_playout = makeWorker<NetworkAudioPlayout>(std::move(handOver));
    // Connected before the emit below, since a signal without a receiver is lost.
    connect(this, &ZavAudioNetworkPlayer::readAudioRequested, m_playout.get(),
            &NetworkAudioPlayout::startReadAudio);
    emit readAudioRequested();
    qInfo("emit singal to request reading remote audio");
}

int ZavAudioNetworkPlayer::close_audio()
{
    qInfo("ZavAudioNetworkPlayer::--------- close_audio ------");
    if (!m_voice) {
        qWarning("ZavAudioNetworkPlayer::no audio is started");
        return 0;
    }

    // Closed first, so that what a host call brings back during the steps below is dropped.
    m_voice->close();
    ZavAudioMixer::unregister_network_player(this);
    if (m_playout) {
        disconnect(this, &ZavAudioNetworkPlayer::readAudioRequested, nullptr, nullptr);
        m_feeder->detach();
        m_feeder.reset();
        m_playout.reset();
    } else {
        // Must precede the reset of m_voice, which read_frame dereferences.
        ZavAudioMixer::instance()->remove_player(this);
    }
    // Gives up the player's share alone; a pull that still holds the voice keeps its reader alive.
    m_voice.reset();
    return 0;
}

int ZavAudioNetworkPlayer::openVolNotify()
{
    qInfo() << this << "ZavAudioNetworkPlayer------ openVolNotify ------";
    // Kept for the next open as well: set while closed, it reaches the new voice through its
    // constructor.
    m_tellsLevel = true;
    if (m_voice)
        m_voice->setTellsLevel(true);
    return 0;
}

int ZavAudioNetworkPlayer::closeVolNotify()
{
    m_tellsLevel = false;
    if (m_voice)
        m_voice->setTellsLevel(false);
    qInfo().nospace() << this << " ZavAudioNetworkPlayer ------ closeVolNotify ------";
    return 0;
}

void ZavAudioNetworkPlayer::feed_audio_data(uint32_t transportSeq, std::span<const uint8_t> packet)
{
    m_voice->reader().put_audio_packet(transportSeq, packet);
}

void ZavAudioNetworkPlayer::set_delay_ms(int delayMs)
{
    if (m_isWebcam)
        m_voice->reader().set_delay_ms(delayMs);
}

// The mixer's pull. It makes no host calls; those wait for callHost on the object that
// takeFollowUp hands out. The result is true even when no packet has come, as fill covers the
// whole chunk.
bool ZavAudioNetworkPlayer::read_frame(PlayoutChunk& chunk)
{
    m_voice->fill(chunk);
    return true;
}
