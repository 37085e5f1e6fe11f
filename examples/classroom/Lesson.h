#pragma once

#include <AudioPlayer.h>
#include <ZavLiveScreen.h>
#include <ZavLiveScreenMonitor.h>
#include <ZavLiveWebcam.h>
#include <ZavLiveWebcamMonitor.h>

#include <QRect>

#include <memory>

/// Both ends of a lesson: a teacher who sends camera, screen and voice, and a student who receives them.
class Lesson : public QObject {
    Q_OBJECT

public:
    explicit Lesson(const QRect& sharedScreen);
    ~Lesson() override;

    void setSending(bool on);
    void setMirrored(bool on);
    void setMuted(bool on);

    /// Null on a machine without one.
    ZavLiveWebcam* camera() const { return m_camera.get(); }
    AudioPlayer& microphone() const { return *m_microphone; }

    const ZavLiveWebcamMonitor& remoteCamera() const { return m_remoteCamera; }
    const ZavLiveScreenMonitor& remoteScreen() const { return m_remoteScreen; }
    AudioPlayer& remoteVoice() const { return *m_remoteVoice; }

private:
    using Player = std::unique_ptr<AudioPlayer, int (*)(AudioPlayer*)>;

    static Player makePlayer(AudioPlayerType type);
    void openCamera();
    void openMicrophone();
    void updateVoice();

    const QRect m_sharedScreen;
    bool m_sending = false;
    bool m_muted = false;

    ZavLiveWebcamMonitor m_remoteCamera;
    ZavLiveScreenMonitor m_remoteScreen;
    Player m_remoteVoice;

    std::unique_ptr<ZavLiveWebcam> m_camera;
    std::unique_ptr<ZavLiveScreen> m_screen; ///< Exists only while sending.
    Player m_microphone;
};
