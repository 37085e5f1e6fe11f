#include "audio/engine/send/ZavAudioMicPlayer.h"

#include "audio/devices/SoundFormat.h"
#include "audio/devices/core/AudioDeviceWindowsCore.h"
#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "audio/engine/send/AudioParser.h"
#include "core/Settings.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr int kMonitorIntervalMs = 5000;

bool isZero(float volume)
{
    return std::abs(volume) < 0.000001F;
}

/// 10 dB at a volume of 1.1, and 10 dB more each time that the excess over 0.9 doubles.
float softGainFor(float volume)
{
    constexpr float kClipsEverything = 32768;
    return volume > 1 ? std::min(gainOfVolume((volume - 0.9F) * 10), kClipsEverything) : 0;
}

/// Desktop sound is sent 10 dB louder than it is captured until the host sets its volume: the volume that
/// stands for that gain, so that a host that reads the volume and sets it keeps the sound.
constexpr float kDesktopSoundVolume = 1.1F;

bool findMicrophone(const QString& id, local_audio_state& capture)
{
    if (id.isEmpty()) {
        qWarning("audio device name is null ");
        return false;
    }
    const int setting = ZavAudioProcess::instance()->core_audio_enabled();
    capture.coreAudio = setting && AudioDeviceWindowsCore::CoreAudioIsSupported() ? setting : 0;
    const bool found = capture.coreAudio
                           ? AudioDeviceWindowsCore::getDeviceIndexById(id, &capture.deviceIndex)
                           : AudioDeviceWindowsWave::getDeviceIndexById(id, &capture.deviceIndex);
    if (!found)
        qWarning().noquote() << "can not found matched audio device name:" << id;
    return found;
}

bool readHighQuality()
{
    const auto value =
        static_cast<uint8_t>(Settings::integerOrDefault("ZAVCamera/DESKTOP_AUDIO_HIGH_QUALITY", 1));
    qInfo().nospace() << "DESKTOP_AUDIO_HIGH_QUALITY from INI file: " << int{value};
    return value == 1;
}

} // namespace

ZavAudioMicPlayer::ZavAudioMicPlayer()
{
    // Through the guard, not to `this`: Qt leaves the connection to a receiver until the end of its
    // destruction, which may be on another thread than the timeout.
    connect(m_monitor.get(), &QTimer::timeout, m_monitor.get(), [guard = m_monitorGuard] {
        const std::lock_guard lock(guard->mutex);
        if (guard->player)
            guard->player->processMonitorMicphone();
    });
    qInfo().nospace() << this << " Constructed .....";
}

ZavAudioMicPlayer::~ZavAudioMicPlayer()
{
    {
        const std::lock_guard lock(m_monitorGuard->mutex);
        m_monitorGuard->player = nullptr;
    }
    qInfo() << this << "~ ~ ~ Destructed ....";
    m_sender.door->shut();
    close_audio();
}

int ZavAudioMicPlayer::open_audio(const QString& deviceName)
{
    qInfo() << this << "ZavAudioMicPlayer::--------- open_audio ------";
    if (m_capture) {
        qWarning("ZavAudioMicPlayer:: audio has started, stop last one, then start again");
        return -1;
    }

    auto capture = std::make_unique<local_audio_state>();
    const int type = capture->input_source = get_player_type();
    if (type == AUDIO_MICPHONE && !findMicrophone(deviceName, *capture))
        return -1;
    if (type != AUDIO_MICPHONE && type != AUDIO_DESKTOP && type != AUDIO_DESKTOP2) {
        qWarning() << "do not support this audio type" << type;
        return -1;
    }
    qWarning().nospace() << "start audio type is " << type;
    qInfo().nospace() << "classRoomID is " << classRoomID;
    capture->highQuality = readHighQuality();
    if (type != AUDIO_MICPHONE) {
        capture->softGain = softGainFor(kDesktopSoundVolume);
        capture->cachedVolume = kDesktopSoundVolume;
    }

    m_capture = std::move(capture);
    startCapture();
    return 0;
}

void ZavAudioMicPlayer::startCapture()
{
    m_sender.dataArrived = false;
    m_parser = std::make_unique<AudioParser>(m_sender, *m_capture);
    connect(this, &ZavAudioMicPlayer::requestAudioParse, m_parser.get(), &AudioParser::startParsePacket);
    connect(m_parser.get(), &AudioParser::openfinished, this, &ZavAudioMicPlayer::processOpenFinish,
            Qt::DirectConnection);
    emit requestAudioParse();
    qInfo().nospace() << " open_audio thread = " << QThread::currentThread();

    m_monitor->start(kMonitorIntervalMs);
    qInfo("..... start monitor micphone timer");
}

int ZavAudioMicPlayer::close_audio()
{
    qInfo() << this << "ZavAudioMicPlayer::--------- close_audio ------";
    if (!m_capture) {
        qInfo("no audio is started");
        return 0;
    }
    QMetaObject::invokeMethod(m_monitor.get(), &QTimer::stop);
    AudioParser::end(std::move(m_parser), std::move(m_capture));
    return 0;
}

int ZavAudioMicPlayer::logSwitch(const char* name) const
{
    qInfo() << this << qPrintable(QString("------ %1 ------").arg(name));
    return 0;
}

int ZavAudioMicPlayer::openVolNotify()
{
    m_sender.level.setEnabled(true);
    return logSwitch("openVolNotify");
}

int ZavAudioMicPlayer::closeVolNotify()
{
    m_sender.level.setEnabled(false);
    return logSwitch("closeVolNotify");
}

int ZavAudioMicPlayer::stopSendAudio()
{
    m_sender.sending = false;
    return logSwitch("stopSendAudio");
}

int ZavAudioMicPlayer::startSendAudio()
{
    m_sender.sending = true;
    return logSwitch("startSendAudio");
}

int ZavAudioMicPlayer::stop_listen_self_audio()
{
    m_sender.listenSelf = false;
    return logSwitch("stop_listen_self_audio");
}

int ZavAudioMicPlayer::start_listen_self_audio()
{
    m_sender.listenSelf = true;
    return logSwitch("start_listen_self_audio");
}

template <typename Argument>
int ZavAudioMicPlayer::askDevice(int (AudioDeviceGeneric::*operation)(Argument), Argument argument)
{
    if (AudioDeviceGeneric* const opened = device())
        return (opened->*operation)(argument);
    qWarning("micphone is not initialed");
    return -1;
}

int ZavAudioMicPlayer::get_mic_volume(float* volume)
{
    if (!takesVolume()) {
        qInfo("micphone is not initialed");
        return -1;
    }
    if (isZero(m_capture->cachedVolume) && hasDeviceVolume())
        return device()->GetMicphoneVolume(volume);

    *volume = m_capture->cachedVolume;
    qInfo().nospace() << "get micphone volume is " << *volume;
    return 0;
}

int ZavAudioMicPlayer::set_mic_volume(float volume)
{
    if (!takesVolume()) {
        qWarning("micphone is not initialed");
        return -1;
    }
    // As a microphone's device refuses it.
    if (!hasDeviceVolume() && !(volume >= 0)) {
        qWarning() << "set_mic_volume: not a volume:" << volume;
        return -1;
    }
    m_capture->cachedVolume = 0;
    const float deviceVolume = std::min(volume, 1.0F);
    if (const int result = hasDeviceVolume() ? device()->SetMicphoneVolume(deviceVolume) : 0; result != 0)
        return result;

    m_capture->softGain = softGainFor(volume);
    m_capture->muted = isZero(volume);
    m_capture->cachedVolume = volume;
    qInfo().nospace() << "set_mic_volume, sys: " << deviceVolume << ", soft: " << m_capture->softGain;
    return 0;
}

int ZavAudioMicPlayer::mic_volume_is_available(bool* available)
{
    if (!m_capture || hasDeviceVolume())
        return askDevice(&AudioDeviceGeneric::MicrophoneVolumeIsAvailable, available);
    *available = true;
    return 0;
}

int ZavAudioMicPlayer::mic_boost_is_available(bool* available)
{
    return askDevice(&AudioDeviceGeneric::MicrophoneBoostIsAvailable, available);
}

int ZavAudioMicPlayer::set_mic_boost(bool enable)
{
    return askDevice(&AudioDeviceGeneric::SetMicrophoneBoost, enable);
}

int ZavAudioMicPlayer::get_mic_boost(bool* enabled)
{
    return askDevice(&AudioDeviceGeneric::MicrophoneBoost, enabled);
}

int ZavAudioMicPlayer::mic_mute_is_available(bool* available)
{
    return askDevice(&AudioDeviceGeneric::MicrophoneMuteIsAvailable, available);
}

int ZavAudioMicPlayer::set_mic_mute(bool enable)
{
    return askDevice(&AudioDeviceGeneric::SetMicrophoneMute, enable);
}

int ZavAudioMicPlayer::get_mic_mute(bool* enabled)
{
    return askDevice(&AudioDeviceGeneric::MicrophoneMute, enabled);
}

void ZavAudioMicPlayer::processOpenFinish()
{
    qInfo("receiving audio opened signal");
}

void ZavAudioMicPlayer::processMonitorMicphone()
{
    if (!m_sender.dataArrived.exchange(false)) {
        qInfo("send reopen signal to calling");
        emit reopen(); // Last: a host may delete the player from its slot.
    }
}
