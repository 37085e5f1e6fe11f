#pragma once

#include "audio/engine/base/BasicAudioPlayer.h"
#include "audio/engine/send/DeleteOnItsThread.h"
#include "audio/engine/send/SenderState.h"

#include <QTimer>

#include <memory>
#include <mutex>

class AudioParser;

/// The sender of the microphone's or the desktop's sound. It keeps the host's switches, owns the capture
/// thread while it is open, and asks to be reopened when the device falls silent. The host's thread; but a
/// host's slot for `micphoneReady` or `volumeChanged` runs on the capture thread, and may close or delete
/// the player there too.
class ZavAudioMicPlayer final : public BasicAudioPlayer {
    Q_OBJECT

public:
    ZavAudioMicPlayer();
    ~ZavAudioMicPlayer() override;

    int open_audio(const QString& deviceName) override;
    int close_audio() override;
    int pause_audio() override { return 0; }

    int openVolNotify() override;
    int closeVolNotify() override;
    int stopSendAudio() override;
    int startSendAudio() override;
    int stop_listen_self_audio() override;
    int start_listen_self_audio() override;

    int get_mic_volume(float* volume) override;
    int set_mic_volume(float volume) override;
    int mic_volume_is_available(bool* available) override;
    int mic_boost_is_available(bool* available) override;
    int set_mic_boost(bool enable) override;
    int get_mic_boost(bool* enabled) override;
    int mic_mute_is_available(bool* available) override;
    int set_mic_mute(bool enable) override;
    int get_mic_mute(bool* enabled) override;

signals:
    void requestAudioParse();

public slots:
    /// Capture thread.
    void processOpenFinish();

private slots:
    void processMonitorMicphone();

private:
    void startCapture();
    int logSwitch(const char* name) const;
    AudioDeviceGeneric* device() const { return m_capture ? m_capture->device.load() : nullptr; }
    /// Desktop sound has no device volume: what the speaker plays is not its to change. Its volume is the
    /// soft part alone, which the capture follows from its first block on.
    bool hasDeviceVolume() const { return m_capture->input_source == AUDIO_MICPHONE; }
    /// From the open on for desktop sound; a microphone's needs its device.
    bool takesVolume() const { return m_capture && (!hasDeviceVolume() || device()); }

    template <typename Argument>
    int askDevice(int (AudioDeviceGeneric::*operation)(Argument), Argument argument);

    /// Lets a deletion on the capture thread wait for a timeout of the monitor that has begun on the host's.
    struct MonitorGuard {
        explicit MonitorGuard(ZavAudioMicPlayer* player)
            : player(player)
        {
        }

        std::recursive_mutex mutex; ///< Recursive, since a host may delete the player from `reopen`.
        ZavAudioMicPlayer* player;  ///< Null once the player goes. Guarded by `mutex`.
    };

    const std::shared_ptr<MonitorGuard> m_monitorGuard = std::make_shared<MonitorGuard>(this);
    SenderState m_sender{*this, classRoomID};
    std::unique_ptr<local_audio_state> m_capture;                           ///< Null while closed.
    std::unique_ptr<AudioParser> m_parser;                                  ///< Null while closed.
    const std::unique_ptr<QTimer, DeleteOnItsThread> m_monitor{new QTimer}; ///< Lives on the host's thread.
};
