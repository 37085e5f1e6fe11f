#pragma once

#include "ZavDeviceInfo.h"
#include "ZavExport.h"

#include <QObject>

#include <atomic>
#include <vector>

class AVDevMonitor;

/// The host's controls for the engine as a whole: playout, the speaker's volume, and the devices.
///
/// An `int` result is 0 or -1. With "ZAVCamera/AEC_ENABLED" off there is no playout thread: the start and
/// stop operations do nothing, and no change of an audio device is signalled.
class ZAV_EXPORT ZavExternalMediaManager : public QObject {
    Q_OBJECT

public:
    /// Never deleted. Make the first call after the application object exists.
    static ZavExternalMediaManager* instance();

    ~ZavExternalMediaManager() override;

    /// Both start the playout thread, which mixes the players, drives the speaker and feeds the echo
    /// cancellers. They do nothing while it runs.
    int startAudioProcess();
    int startPlayerAudio();

    /// Ends the playout thread, waits for it and releases the speaker. The audio settings are read again at
    /// their next use. Players and recorders carry on after the next start, and the microphones keep their
    /// controls throughout. Cameras stay watched.
    int stopPlayerAudio();

    /// These have no effect on the sound: all mixing is done by the playout thread.
    int startAudioMixer();
    int stopAudioMixer();

    /// The speaker's volume, 0.0 to 1.0. Both fail when there is no speaker.
    int set_audio_output_volume(float volume);
    int get_audio_output_volume(float& volume);

    /// Each replaces the vector's contents. Of the speakers, only the default one is listed.
    int listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices);
    int listAudioOutDevices(std::vector<_ZavAudioOutDevInfo>& devices);
    int listVideoDevices(std::vector<ZavAVDeviceInfo>& devices);

    /// How long the remote webcam players that are now open hold sound back to wait for late packets.
    /// Has effect only while the playout thread runs.
    int setAudioPlayerDelay(int delayMs);

    /// Stops watching for cameras for good: `VideoInputChangedSig` does not come any more.
    void cleanResource();

    /// Each emits its signal on the caller's thread.
    void SendAudioOutputChangedSignal();
    void SendAudioInputChangedSignal();
    void SendVideoInputChangedSignal();

signals:
    /// Emitted by `startAudioMixer`, `stopAudioMixer` and `startAudioProcess`, on the caller's thread.
    void AuidoMixerStartRequest();
    void AuidoMixerStopRequest();
    void AuidoProcessStartRequest();

    /// Another speaker became the default, or the last one went. On the playout thread.
    void AudioOutputChangedSig();
    /// A microphone or a speaker came or went. On the playout thread.
    void AudioInputChangedSig();
    /// A camera came or went. On the GUI thread.
    void VideoInputChangedSig();

    /// Emitted by `setAudioPlayerDelay`, on the caller's thread.
    void audioDelayMS(int delayMs);

private:
    explicit ZavExternalMediaManager(QObject* parent = nullptr);

    int listVideoDevicesWin(std::vector<ZavAVDeviceInfo>& devices);

    static ZavExternalMediaManager* m_instance;

    std::atomic<AVDevMonitor*> m_deviceMonitor; ///< A child; null after `cleanResource`.
};
