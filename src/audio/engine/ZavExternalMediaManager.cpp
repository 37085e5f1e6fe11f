/*
 * Serves as the host's single entry point to sound processing, mixing and device lists. Requests
 * to start the process or the mixer travel as signals over direct connections, while volume,
 * output listing and stopping the process are plain calls. Device changes come the other way: the
 * process and the camera monitor signal this object, which passes them on under its own signals.
 * The constructor makes all these links, so they exist before instance() returns.
 */
#include "ZavExternalMediaManager.h"

#include "ZavFFmpeg.h"
#include "audio/devices/core/AudioDeviceWindowsCore.h"
#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "audio/engine/AVDevMonitor.h"
#include "audio/engine/mix/ZavAudioMixer.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "platform/capture/Cameras.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>
#include <mutex>

ZavExternalMediaManager* ZavExternalMediaManager::m_instance = nullptr;

ZavExternalMediaManager* ZavExternalMediaManager::instance()
{
    static std::once_flag created;
    // Threads that arrive during the first call wait until the object is complete. Nothing the
    // constructor reaches may call instance() itself, since it would wait for its own end.
    std::call_once(created, [] { m_instance = new ZavExternalMediaManager; });
    return m_instance;
}

ZavExternalMediaManager::ZavExternalMediaManager(QObject* parent)
    : QObject(parent)
    , m_deviceMonitor(new AVDevMonitor(this))
{
    using Manager = ZavExternalMediaManager;
    const auto link = [](auto sender, auto signal, auto receiver, auto slot) {
        // Direct connections run the slot on the emitting thread before emit returns, whatever
        // thread the receiver belongs to. Device change signals therefore reach this object's
        // slots on the thread that noticed the change.
        connect(sender, signal, receiver, slot, Qt::DirectConnection);
    };

    ZavFFmpeg::registerAll();

    ZavAudioProcess* const process = ZavAudioProcess::instance();
    link(this, &Manager::AuidoProcessStartRequest, process, &ZavAudioProcess::startAudioProcess);
    link(this, &Manager::audioDelayMS, process, &ZavAudioProcess::setAudioDelayMS);
    link(this, &Manager::AuidoMixerStartRequest, ZavAudioMixer::instance(), &ZavAudioMixer::startAudioMixer);
    link(this, &Manager::AuidoMixerStopRequest, ZavAudioMixer::instance(), &ZavAudioMixer::stopAudioMixer);
    link(process, &ZavAudioProcess::defaultOutputChanged, this, &Manager::SendAudioOutputChangedSignal);
    link(process, &ZavAudioProcess::endpointStateChanged, this, &Manager::SendAudioInputChangedSignal);
    link(m_deviceMonitor.load(), &AVDevMonitor::camerasChanged, this, &Manager::SendVideoInputChangedSignal);

    // Whichever thread came first, the cameras are watched from the GUI thread.
    if (const QCoreApplication* const application = QCoreApplication::instance()) {
        // The monitor is a child of this object and moves along with it. The queued call then runs
        // watch() on the application's thread once its event loop gets there. With no application
        // object yet, neither the move nor the watching happens.
        moveToThread(application->thread());
        QMetaObject::invokeMethod(m_deviceMonitor.load(), &AVDevMonitor::watch, Qt::QueuedConnection);
    }
}

ZavExternalMediaManager::~ZavExternalMediaManager() = default;

int ZavExternalMediaManager::startAudioProcess()
{
    ZavAudioProcess* const process = ZavAudioProcess::instance();
    // A running process is not asked to start again. The result is 0 even when nothing was
    // started.
    if (process->aec_enabled() && !process->isRunning())
        emit AuidoProcessStartRequest();
    return 0;
}

int ZavExternalMediaManager::startPlayerAudio()
{
    return startAudioProcess();
}

int ZavExternalMediaManager::stopPlayerAudio()
{
    // The cameras stay watched: playout has nothing to do with them, and nothing would watch them again.
    ZavAudioProcess::instance()->stopAudioProcess();
    return 0;
}

int ZavExternalMediaManager::startAudioMixer()
{
    // The mixer is started and stopped under the same condition. With aec_enabled() false, both
    // calls do nothing and still return 0.
    if (ZavAudioProcess::instance()->aec_enabled())
        emit AuidoMixerStartRequest();
    return 0;
}

int ZavExternalMediaManager::stopAudioMixer()
{
    if (ZavAudioProcess::instance()->aec_enabled())
        emit AuidoMixerStopRequest();
    return 0;
}

int ZavExternalMediaManager::set_audio_output_volume(float volume)
{
    return ZavAudioProcess::instance()->set_audio_output_volume(volume);
}

int ZavExternalMediaManager::get_audio_output_volume(float& volume)
{
    return ZavAudioProcess::instance()->get_audio_output_volume(volume);
}

int ZavExternalMediaManager::listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices)
{
    devices.clear();
    // The Core Audio list needs both the setting and support by the system; if either is lacking,
    // the wave list is used. The vector is cleared first, so entries from an earlier call do not
    // remain.
    if (ZavAudioProcess::instance()->core_audio_enabled() && AudioDeviceWindowsCore::CoreAudioIsSupported())
        AudioDeviceWindowsCore::listAudioInDevices(devices);
    else
        AudioDeviceWindowsWave::listAudioInDevices(devices);
    return 0;
}

int ZavExternalMediaManager::listAudioOutDevices(std::vector<_ZavAudioOutDevInfo>& devices)
{
    devices.clear();
    ZavAudioProcess::instance()->listAudioOutDevices(devices);
    return 0;
}

int ZavExternalMediaManager::listVideoDevices(std::vector<ZavAVDeviceInfo>& devices)
{
    return listVideoDevicesWin(devices);
}

int ZavExternalMediaManager::listVideoDevicesWin(std::vector<ZavAVDeviceInfo>& devices)
{
    devices.clear();
    try {
        // The cameras are listed before the first entry is added, so if listCameras() throws, the
        // caller gets an empty list and -1. The exception does not reach the host.
        for (const CameraInfo& camera : listCameras())
            devices.push_back({QString::fromStdString(camera.alternativeName),
                               QString::fromStdString(camera.friendlyName)});
    } catch (const std::exception&) {
        qWarning("Failed to list video devices.");
        return -1;
    }
    return 0;
}

int ZavExternalMediaManager::setAudioPlayerDelay(int delayMs)
{
    // The direct link makes the process take the new delay before this returns.
    emit audioDelayMS(delayMs);
    return 0;
}

void ZavExternalMediaManager::cleanResource()
{
    // Not deleted on the spot: this may be another thread, or a slot that the monitor itself set off.
    if (AVDevMonitor* const monitor = m_deviceMonitor.exchange(nullptr)) {
        // Deletion waits for the monitor's event loop, so it is disconnected now to keep a camera
        // change in between from being announced.
        monitor->disconnect(this);
        monitor->deleteLater();
    }
}

void ZavExternalMediaManager::SendAudioOutputChangedSignal()
{
    // Host slots on direct connections run inside this emit, so the log line appears after they
    // have finished.
    emit AudioOutputChangedSig();
    qInfo("send audio output changed signal");
}

void ZavExternalMediaManager::SendAudioInputChangedSignal()
{
    emit AudioInputChangedSig();
    qInfo("send audio input changed signal");
}

void ZavExternalMediaManager::SendVideoInputChangedSignal()
{
    emit VideoInputChangedSig();
    qInfo("send video input changed signal");
}
