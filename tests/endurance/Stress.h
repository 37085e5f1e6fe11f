#pragma once

#include "support/Sandbox.h"
#include "support/Sound.h"
#include "support/TestWindow.h"

#include <AudioPlayer.h>
#include <MicphoneRecorder.h>
#include <PlayerAVRecorder.h>
#include <SpeakerRecorder.h>
#include <ZavFrontCamera.h>
#include <ZavLiveScreen.h>
#include <ZavLiveScreenMonitor.h>
#include <ZavLiveWebcam.h>
#include <ZavLiveWebcamMonitor.h>

#include <array>
#include <random>

/// A host that has lost its mind, on a machine whose sound devices come and go: every operation of the
/// exported interface, in an order that a seed decides.
class Stress {
public:
    explicit Stress(unsigned seed);

    struct Operation {
        const char* name;
        void (Stress::*run)();
        double weight;
    };
    const Operation& pickOperation();

    /// Uses every part once, so that what the libraries keep for the life of the process exists.
    void warmUp();

    /// Destroys every engine object, stops the audio process and repairs the machine.
    void tidyUp();

private:
    struct PlayerDeleter {
        void operator()(AudioPlayer* player) const { DeleleAudioPlayer(player); }
    };
    using Player = std::unique_ptr<AudioPlayer, PlayerDeleter>;
    using Action = std::function<void()>;

    void driveWebcam();
    void driveFrontCamera();
    void driveScreen();
    void driveMonitors();
    void drivePlayer();
    void driveManager();
    void driveClassroomRecorder();
    void driveAudioRecorders();
    void changeSettings();
    void feedGarbage();
    void disturbSound();
    void disturbWindow();
    void idle();

    /// Creates the object when there is none; else now and then destroys it, and mostly does one of
    /// `actions`.
    template <typename Pointer, typename Create>
    void drive(Pointer& object, Create create, std::initializer_list<Action> actions);
    template <typename Monitor>
    void driveMonitor(std::unique_ptr<Monitor>& monitor);
    Player createPlayer(AudioPlayerType type);
    void startClassroomRecording();

    void oneOf(std::initializer_list<Action> actions);
    template <typename T>
    T pick(std::initializer_list<T> values)
    {
        return values.begin()[between(0, static_cast<int>(values.size()) - 1)];
    }
    int between(int least, int most) { return std::uniform_int_distribution(least, most)(m_random); }
    bool coin() { return between(0, 1) == 1; }
    int someLength() { return between(0, 9) ? pick({97, 160, 240, 320}) : between(-1, 1); }
    float someMultiplier() { return between(0, 5) ? pick({0.5F, 1.0F, 2.0F}) : pick({-1.0F, 0.0F}); }
    QString someSource();
    QString someFile(const char* suffix);

    std::mt19937 m_random;

    QTemporaryDir m_directory;
    int m_files = 0;
    DisplayServer m_display;
    SoundServer m_sound;
    RtmpServer m_rtmp;
    bool m_soundIsUp = true;
    std::unique_ptr<TestWindow> m_window;
    const Samples m_speech;
    std::unique_ptr<SoundPlayback> m_talker;
    const QString m_clipPath;
    QByteArray m_clip;

    std::unique_ptr<ZavLiveWebcam> m_webcam;
    std::unique_ptr<ZavFrontCamera> m_frontCamera;
    std::unique_ptr<ZavLiveScreen> m_screen;
    std::unique_ptr<ZavLiveWebcamMonitor> m_webcamMonitor;
    std::unique_ptr<ZavLiveScreenMonitor> m_screenMonitor;
    std::array<Player, AUDIO_NONE> m_players; ///< By the type that each was created with.
    std::unique_ptr<PlayerAVRecorder> m_classroomRecorder;
    std::unique_ptr<MicphoneRecorder> m_microphoneRecorder;
    std::unique_ptr<SpeakerRecorder> m_speakerRecorder;
};
