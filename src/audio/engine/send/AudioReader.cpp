/*
 * Turns captured sound into sealed Opus packets, on the capture thread. Preparation sets up the
 * encoder, the voice processing and, last, the resampler, whose presence lets chunks in. Each
 * chunk is then resampled into one half of a block, and a full block passes the silence gate,
 * gain, self-listening, level report, recorders and sending, in that order. The level report and
 * the sending call the host, which may close the player meanwhile; playerHasLetGo records that,
 * and work on the sender must stop then.
 */
#include "audio/engine/send/AudioReader.h"

#include "audio/devices/AudioDeviceGeneric.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "core/Clock.h"
#include "core/MediaProtocolCallbacks.h"

#include <QDebug>
#include <QThread>

namespace {

constexpr int kBitsPerSecond = 16000;
constexpr int kHighQualityBitsPerSecond = 64000;
constexpr int kExpectedLossPercent = 30;

/// Nothing drains that queue while the playout is stopped, and one's own voice is of no use when late.
constexpr int kMaxListenSelfBacklogMs = 1000;

bool succeeded(int opusResult, const char* complaint)
{
    if (opusResult != OPUS_OK)
        qWarning().nospace() << complaint << opus_strerror(opusResult);
    return opusResult == OPUS_OK;
}

} // namespace

AudioReader::AudioReader(SenderState& sender, local_audio_state& capture)
    : m_sender(sender)
    , m_capture(capture)
{
    // Runs directly on the emitting thread, so it just counts; the capture thread does the device
    // reset in followSpeakerChange.
    const auto processSpeakerChanged = [changes = m_speakerChanges] {
        qInfo("speaker is changed");
        ++*changes;
    };
    connect(ZavAudioProcess::instance(), &ZavAudioProcess::speakerChanged, this, processSpeakerChanged,
            Qt::DirectConnection);
}

AudioReader::~AudioReader()
{
    qInfo("AudioReader::~AudioReader()");
    // Both ties to the process-wide object are cut here, before m_voice is destroyed as a member.
    ZavAudioProcess::instance()->disconnect(this);
    ZavAudioProcess::instance()->ErasePlayerObject(&m_voice);
}

void AudioReader::startReadAudio(SoundFormat format)
{
    qInfo().nospace() << "AudioReader::startReadAudio" << ' ' << QThread::currentThreadId() << ' '
                      << "is = " << &m_capture;
    m_sender.frameCounter.endSilentRun();
    logVolume();
    init_local_audio(format);
    // Emitted after a failed preparation too, because a close waits in AudioParser::waitForOpen
    // until it arrives.
    emit openfinished();
    qInfo("AudioReader thread exit");
}

void AudioReader::logVolume() const
{
    AudioDeviceGeneric* const device = m_capture.device;
    // Scales to 255 and truncates: a volume of 0.5 is logged as 127.
    if (float volume = 0; device && device->GetMicphoneVolume(&volume) == 0)
        qInfo().nospace() << "the vol is " << static_cast<int>(volume * UINT8_MAX);
    else
        qInfo("fail to get_mic_volume");
}

void AudioReader::init_local_audio(SoundFormat format)
{
    if (!init_opus_audio_encode() || !m_voice.init_audio_process(voiceProfile())) {
        qWarning("fail to init_opus_audio_encode");
        return;
    }
    m_resampler.emplace(format.sampleRate, kVoiceFormat.sampleRate, format.channels, kVoiceFormat.channels);
    if (ZavAudioProcess::instance()->aec_enabled())
        ZavAudioProcess::instance()->AddPlayerObject(&m_voice);
}

bool AudioReader::init_opus_audio_encode()
{
    int error = OPUS_OK;
    const int application = isMicrophone() ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO;
    m_encoder.reset(opus_encoder_create(kVoiceFormat.sampleRate, kVoiceFormat.channels, application, &error));

    OpusEncoder* const encoder = m_encoder.get();
    // High quality counts for desktop sound alone: with it set, a microphone still gets 16000 and
    // desktop sound 64000.
    const int bitrate = !isMicrophone() && m_capture.highQuality ? kHighQualityBitsPerSecond : kBitsPerSecond;
    // Stops at the first failure, so a null encoder never reaches the controls. The expected loss
    // must be above zero for Opus to add its in-band error correction.
    return succeeded(error,
                     isMicrophone() ? "failed to opus_encoder_create:" : "failed to opus_encoder_create: ") &&
           succeeded(opus_encoder_ctl(encoder, OPUS_SET_BITRATE(bitrate)), "failed to set bitrate : ") &&
           succeeded(opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(1)), "failed to set fec: ") &&
           succeeded(opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(kExpectedLossPercent)),
                     "failed to set pkt loss perc: ");
}

VoiceProcessor::Profile AudioReader::voiceProfile() const
{
    if (!isMicrophone())
        return VoiceProcessor::Profile::DesktopSound;

    const AudioDeviceGeneric* const device = m_capture.device;
    // Cancels echo here only if the device doesn't already do so. A missing device counts as one
    // that doesn't.
    const bool cancelsEcho =
        ZavAudioProcess::instance()->aec_enabled() && !(device && device->isBuiltInAecUsed());
    return cancelsEcho ? VoiceProcessor::Profile::Microphone
                       : VoiceProcessor::Profile::MicrophoneWithoutCanceller;
}

void AudioReader::on_record_data(std::span<const int16_t> chunk, int captureDelayMs, int64_t timestampUs)
{
    // A device may hand over the rest of its packet before it sees that it was stopped.
    if (m_capture.playerHasLetGo)
        return;
    // Set before the resampler is checked, so chunks that are dropped for want of a prepared chain
    // count as arrived too.
    m_sender.dataArrived = true;
    followSpeakerChange();
    if (m_resampler)
        encode_audio_pcm_data(chunk, captureDelayMs, timestampUs);
}

void AudioReader::followSpeakerChange()
{
    // Handles one change per chunk, so three changes take three chunks. Without a device the count
    // stays for later. Nothing else lowers it, so it can't fall below zero between the check and
    // the decrement.
    if (AudioDeviceGeneric* const device = m_capture.device; device && *m_speakerChanges > 0) {
        --*m_speakerChanges;
        device->ResetBuildInAec();
    }
}

void AudioReader::encode_audio_pcm_data(std::span<const int16_t> chunk, int captureDelayMs,
                                        int64_t timestampUs)
{
    // m_filledSamples is 0 or kChunkSamples, which selects the first or second half. A failed
    // resample leaves it as it was, so the next chunk takes the same half.
    const auto half = std::span(m_block).subspan(m_filledSamples).first<kChunkSamples>();
    if (!m_resampler->resample(chunk, half)) {
        qWarning("encode_audio_pcm_data:fail to call resample output");
        return;
    }
    m_voice.process_audio_frame(half, captureDelayMs);
    m_stamper.follow(PlayoutClock::instance().getPlayoutClock());

    // Goes from 0 to kChunkSamples and back to 0, so every second successful chunk completes the
    // block.
    m_filledSamples = (m_filledSamples + kChunkSamples) % m_block.size();
    if (m_filledSamples == 0)
        handleBlock(m_stamper.stamp(timestampUs, Clock::nowUs()));
}

void AudioReader::handleBlock(int64_t timestampUs)
{
    // A recording of the microphone alone has no other clock, so it needs the pauses too.
    const ZavAudioProcess& process = *ZavAudioProcess::instance();
    const bool isGated = !process.isMicRecordActive() || process.micRecorderCount() == 0;

    if (isGated && m_voice.is_silence()) {
        m_sender.frameCounter.countSilentBlock();
        // Cleared before metering, so the level falls to silence during a pause and its reports go
        // on. The result doesn't matter here, as the block ends either way.
        m_block.fill(0);
        compute_volume_level();
        return;
    }
    m_sender.frameCounter.endSilentRun();
    apply_soft_gain();
    listenToSelf();
    // After a close the block must go no further: the player, and m_sender with it, may be gone.
    if (!compute_volume_level())
        return;
    if (isMicrophone())
        pushToRecorders(timestampUs);
    // Muting holds back the sending alone; the recorders have had the block by now.
    if (m_sender.sending && !m_capture.muted)
        send_audio_packet();
}

void AudioReader::apply_soft_gain()
{
    // A gain of 0 means no change, not silence.
    if (const float gain = m_capture.softGain; gain > 0)
        applyGain(m_block, gain);
}

void AudioReader::listenToSelf()
{
    if (!m_sender.listenSelf) {
        m_listenSelfPlayer.reset();
        return;
    }
    if (!m_listenSelfPlayer) {
        m_listenSelfPlayer.reset(static_cast<ZavAudioPcmPlayer*>(CreateAudioPlayer(AUDIO_PCM)));
        qInfo("create a new PCM player");
        m_listenSelfPlayer->set_audio_player_parameter(kVoiceFormat.channels, 16, kVoiceFormat.sampleRate);
        m_listenSelfPlayer->setQueueLimitMs(kMaxListenSelfBacklogMs);
    }
    m_listenSelfPlayer->set_audio_player_data(reinterpret_cast<const unsigned char*>(m_block.data()),
                                              m_block.size());
}

bool AudioReader::compute_volume_level()
{
    // Not every block yields a level. While muted the metering goes on, but the host is told 0.
    if (const auto level = m_sender.level.add(m_block)) {
        const float told = m_capture.muted ? 0 : *level;
        HostCallGate& gate = m_capture.hostCalls;
        if (!gate.enter())
            return false;
        m_door->tell([told](AudioPlayer& player) { emit player.volumeChanged(told); });
        // A failed leave means that a close on another thread let go of this call. A close from
        // within the slot, on this thread, sets the flag through letGo, which the last return
        // catches.
        if (!gate.leave()) {
            m_capture.playerHasLetGo = true;
            return false;
        }
    }
    return !m_capture.playerHasLetGo;
}

void AudioReader::pushToRecorders(int64_t timestampUs)
{
    ZavAudioProcess& process = *ZavAudioProcess::instance();
    const std::span block(m_block);
    // The stamp belongs to the second chunk, so the first gets one that is kChunkUs earlier. The
    // first-push mark is true once in the reader's life.
    process.pushMicData(kVoiceFormat, block.first(kChunkSamples), timestampUs - kChunkUs,
                        std::exchange(m_firstPush, false));
    process.pushMicData(kVoiceFormat, block.last(kChunkSamples), timestampUs, false);
}

void AudioReader::send_audio_packet()
{
    const std::span payload = AudioPacket::payloadOf(m_packet);
    const int bytes =
        opus_encode(m_encoder.get(), m_block.data(), m_block.size(), payload.data(), payload.size());
    if (bytes <= 0) {
        qWarning("encode failed: nbBytes <= 0");
        return;
    }
    // The number is taken after a successful encode, so a failed block leaves no gap in the
    // sequence.
    const std::span packet = AudioPacket::seal(m_packet, m_sender.frameCounter.next(), bytes);
    const auto& send =
        isMicrophone() ? MediaProtocolCallbacks::sendWebcamAudio : MediaProtocolCallbacks::sendScreenAudio;
    // Copied before the gate is entered: from then on a close may let go of the call, and the
    // sender may go while the host still runs.
    const int classRoomID = m_sender.classRoomID;
    if (m_capture.hostCalls.enter()) {
        send(classRoomID, reinterpret_cast<const char*>(packet.data()), packet.size());
        if (!m_capture.hostCalls.leave())
            m_capture.playerHasLetGo = true;
    }
}
