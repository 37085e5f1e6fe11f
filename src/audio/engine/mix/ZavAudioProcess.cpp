#include "audio/engine/mix/ZavAudioProcess.h"

#include <QDebug>

ZavAudioProcess::ZavAudioProcess()
{
    moveToThread(nullptr); // Any thread may come first, and end long before this object does.
}

ZavAudioProcess* ZavAudioProcess::instance()
{
    static auto* const process = new ZavAudioProcess;
    return process;
}

AudioSettings ZavAudioProcess::settings()
{
    const std::lock_guard lock(m_settingsMutex);
    if (!m_settings)
        m_settings = AudioSettings::readConfig();
    return *m_settings;
}

bool ZavAudioProcess::aec_enabled()
{
    return settings().aecEnabled;
}

int ZavAudioProcess::core_audio_enabled()
{
    const int enabled = settings().coreAudioEnabled;
    qInfo() << " core_audio_enabled flag:" << enabled;
    return enabled;
}

void ZavAudioProcess::set_dmo_flag(bool flag)
{
    m_deviceCancelsEcho = flag;
    qInfo() << "set_dmo_flag:" << flag;
}

void ZavAudioProcess::AddPlayerObject(FarEndListener* player)
{
    if (m_players.add(player) == Added::AlreadyListed)
        qInfo("player audio:same player is added");
    qInfo("ZavAudioProcess AddPlayerObject into ZavAudioProcess");
}

void ZavAudioProcess::ErasePlayerObject(FarEndListener* player)
{
    m_players.remove(player);
    qInfo("ZavAudioProcess ErasePlayerObject from ZavAudioProcess");
}

void ZavAudioProcess::addMicRecorder(MicListener* recorder)
{
    if (m_recorders.add(recorder) == Added::AlreadyListed)
        qInfo("same micphone record is added");
    qInfo() << "add micphone recorder into: " << recorder << ",mic count " << micRecorderCount();
}

void ZavAudioProcess::removeMicRecorder(MicListener* recorder)
{
    m_recorders.remove(recorder);
    qInfo() << "remove micphone recorder :" << recorder << ",mic count " << micRecorderCount();
}

void ZavAudioProcess::pushMicData(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs,
                                  bool reset)
{
    m_recorders.forEach(
        [&](MicListener& recorder) { recorder.push_mic_data(format, chunk, timestampUs, reset); });
}
