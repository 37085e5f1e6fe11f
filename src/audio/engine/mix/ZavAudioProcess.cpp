/*
 * Starts and stops the playout loop, and passes sound and settings between it, the speaker, the
 * echo cancellers and the microphone recorders. A start opens the output, then makes a loop that
 * shares the output, the tap and the list of players with this object. Other calls take their own
 * share of the latest loop under its mutex and use it after unlocking, so a long wait blocks
 * nobody else. The settings have a mutex of their own and are read at first use after each stop.
 */
#include "audio/engine/mix/ZavAudioProcess.h"

#include "audio/engine/mix/PlayoutLoop.h"
#include "core/WorkerThread.h"

#include <QDebug>

ZavAudioProcess::ZavAudioProcess()
{
    moveToThread(nullptr); // Any thread may come first, and end long before this object does.
    WorkerThread::atExit([this](QDeadlineTimer deadline) { shutDown(deadline); });
}

ZavAudioProcess* ZavAudioProcess::instance()
{
    static auto* const process = new ZavAudioProcess;
    return process;
}

void ZavAudioProcess::startAudioProcess()
{
    // Opened before this returns, so that every later change of device is noticed.
    const bool useCoreSpeaker = settings().useCoreSpeaker;
    // Outside the loop's lock, so that a slow device does not hold up those who only ask for the
    // loop. It is done even when a loop already runs.
    m_output.acquire(useCoreSpeaker);

    const std::lock_guard lock(m_loopMutex);
    // A loop that was told to exit counts as gone even if its thread has not ended, so a start
    // soon after a stop makes a new one.
    if (m_loop && !m_loop->isExiting())
        return;
    // The previous loop may still be ending, since a stop called on its own thread does not wait.
    // It is handed to its successor instead of being dropped here.
    m_loop = std::make_shared<PlayoutLoop>(m_output, useCoreSpeaker, m_tap, m_players, std::move(m_loop));

    const auto forward = [this](auto from, auto to) {
        // Direct, because this object belongs to no thread: a queued call to it would never be
        // delivered.
        connect(m_loop.get(), from, this, to, Qt::DirectConnection);
    };
    forward(&PlayoutLoop::finished, &ZavAudioProcess::finished);
    forward(&PlayoutLoop::speakerChanged, &ZavAudioProcess::speakerChanged);
    forward(&PlayoutLoop::defaultOutputChanged, &ZavAudioProcess::defaultOutputChanged);
    forward(&PlayoutLoop::endpointStateChanged, &ZavAudioProcess::endpointStateChanged);
    // Only now that the signals are connected, so that none of the loop's is missed.
    m_loop->start();
}

bool ZavAudioProcess::stopAudioProcess()
{
    const auto loop = latestLoop();
    if (!loop || !loop->setExitFlag())
        return false;

    qInfo("stopAudioProcess :: begin wait");
    loop->waitUnlessInside();
    qInfo("stopAudioProcess :: end wait");

    _selfCaptureFlag = true;
    const std::lock_guard lock(m_settingsMutex);
    // The next use reads the configuration again, so what changed there counts from the next
    // start.
    m_settings.reset();
    return true;
}

/// For a host that exits without a stop, or from the middle of one.
void ZavAudioProcess::shutDown(QDeadlineTimer deadline)
{
    if (const auto loop = latestLoop()) {
        // The answer is ignored: a loop that was already told to exit may still be running, and
        // has to be waited for all the same.
        loop->setExitFlag();
        if (!loop->waitUnlessInside(deadline)) {
            // Its devices stay with it: it may be inside one of them.
            WorkerThread::leaveBehind("the audio process");
            return;
        }
    }
    m_output.release();
}

std::shared_ptr<PlayoutLoop> ZavAudioProcess::latestLoop()
{
    const std::lock_guard lock(m_loopMutex);
    return m_loop;
}

bool ZavAudioProcess::isRunning()
{
    const auto loop = latestLoop();
    return loop && !loop->isExiting();
}

void ZavAudioProcess::setAudioDelayMS(int delayMs)
{
    if (const auto loop = latestLoop())
        loop->setAudioDelayMS(delayMs);
}

int ZavAudioProcess::set_audio_output_volume(float volume)
{
    // Goes to the output and not to the loop, so the volume can be set while no playout runs.
    return m_output.withSpeaker(settings().useCoreSpeaker,
                                [&](auto& speaker) { return speaker.SetSpeakerVolume(volume); });
}

int ZavAudioProcess::get_audio_output_volume(float& volume)
{
    return m_output.withSpeaker(settings().useCoreSpeaker,
                                [&](auto& speaker) { return speaker.SpeakerVolume(&volume); });
}

int ZavAudioProcess::listAudioOutDevices(std::vector<_ZavAudioOutDevInfo>& devices)
{
    return m_output.withSpeaker(settings().useCoreSpeaker,
                                [&](auto& speaker) { return speaker.getDevicesListNames(devices); });
}

AudioSettings ZavAudioProcess::settings()
{
    const std::lock_guard lock(m_settingsMutex);
    // Read under the lock, so that callers who come first together cause one read and the others
    // wait for it. The caller gets a copy, which a stop cannot take away.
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
    // The list is given bare pointers, so an owner has to remove its player before destroying it.
    m_players.remove(player);
    qInfo("ZavAudioProcess ErasePlayerObject from ZavAudioProcess");
}

void ZavAudioProcess::addMicRecorder(MicListener* recorder)
{
    if (m_recorders.add(recorder) == Added::AlreadyListed)
        qInfo("same micphone record is added");
    qInfo().nospace() << "add micphone recorder into: " << recorder << ",mic count " << micRecorderCount();
}

void ZavAudioProcess::removeMicRecorder(MicListener* recorder)
{
    m_recorders.remove(recorder);
    qInfo().nospace() << "remove micphone recorder :" << ' ' << recorder << ",mic count "
                      << micRecorderCount();
}

void ZavAudioProcess::pushMicData(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs,
                                  bool reset)
{
    // The recorders are called in turn while the caller waits, so a slow one delays the rest. The
    // chunk is a view of the caller's samples: a recorder that needs them later must copy them.
    m_recorders.forEach(
        [&](MicListener& recorder) { recorder.push_mic_data(format, chunk, timestampUs, reset); });
}
