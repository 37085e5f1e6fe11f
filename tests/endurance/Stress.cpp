/*
 * Puts the engine under random load through its public classes. pickOperation() draws an operation
 * by weight, and most operations hand their object to drive(), which creates it, destroys it or
 * performs one action on it. The objects are members that outlast an operation, so recorders,
 * players, cameras and monitors overlap in changing combinations while other operations disturb
 * the sound, the window and the settings. tidyUp() lets all of them go and brings the sound back
 * up.
 */
#include "endurance/Stress.h"

#include "support/HostSettings.h"
#include "support/Participants.h"
#include "support/Wait.h"

#include <ZavExternalMediaManager.h>
#include <ZavMediaProtocol.h>

namespace {

// Samples per second of m_speech, both where it is made and where it is played, so the two have to
// agree.
constexpr int kSpeechRate = 16000;
// someSource() spells this title out in "window_Lesson", so the two have to change together.
constexpr const char* kWindowTitle = "Lesson";
constexpr uint64_t kUser = 1;

ZavExternalMediaManager& manager()
{
    return *ZavExternalMediaManager::instance();
}

} // namespace

Stress::Stress(unsigned seed)
    : m_random(seed)
    , m_speech(
          speech("Open your books at page twelve, and read the first lines aloud to the class.", kSpeechRate))
    , m_clipPath(m_directory.filePath("clip.mp3"))
{
    // Set before any operation opens the "virtual" camera.
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    echoToParticipants(1);
    m_sound.plugSpeaker("headset");

    // The clip has to be written before its bytes are read into m_clip. It is short, at 1.5
    // seconds, and its rate differs from that of the speech.
    outputOf("ffmpeg", {"-f", "lavfi", "-i", "sine=duration=1.5:sample_rate=22050", m_clipPath});
    m_clip = contentsOf(m_clipPath);
}

const Stress::Operation& Stress::pickOperation()
{
    // The weights add up to 100, so each is a percentage: the player gets 30 of 100 draws. The
    // table is static because the caller receives a reference into it.
    static constexpr Operation kOperations[] = {
        {"webcam", &Stress::driveWebcam, 7},
        {"front camera", &Stress::driveFrontCamera, 3},
        {"screen", &Stress::driveScreen, 5},
        {"monitors", &Stress::driveMonitors, 6},
        {"player", &Stress::drivePlayer, 30},
        {"manager", &Stress::driveManager, 8},
        {"classroom recorder", &Stress::driveClassroomRecorder, 8},
        {"audio recorders", &Stress::driveAudioRecorders, 8},
        {"settings", &Stress::changeSettings, 2},
        {"garbage", &Stress::feedGarbage, 2},
        {"sound devices", &Stress::disturbSound, 4},
        {"window", &Stress::disturbWindow, 2},
        {"idle", &Stress::idle, 15},
    };
    std::vector<double> weights;
    for (const Operation& operation : kOperations)
        weights.push_back(operation.weight);
    return kOperations[std::discrete_distribution(weights.begin(), weights.end())(m_random)];
}

void Stress::warmUp()
{
    // Each round sets echo cancellation before it starts the audio and ends in tidyUp(), so the
    // second round starts afresh with the other value.
    for (const char* echoCancellation : {"0", "1"}) {
        setHostSetting("ZAVCamera/AEC_ENABLED", echoCancellation);
        manager().startPlayerAudio();
        for (const AudioPlayerType type : {AUDIO_MICPHONE, AUDIO_REMOTE_WEBCAM})
            m_players[type] = createPlayer(type);
        // No webcam exists at this point, so this call creates one, though a draw of 0 lets it go
        // again at once.
        driveWebcam();
        runEventsFor(1s);
        tidyUp();
    }
}

void Stress::tidyUp()
{
    m_webcam.reset();
    m_frontCamera.reset();
    m_screen.reset();
    m_webcamMonitor.reset();
    m_screenMonitor.reset();
    // Assigning an empty value destroys the players of all types.
    m_players = {};
    m_classroomRecorder.reset();
    m_microphoneRecorder.reset();
    m_speakerRecorder.reset();
    manager().stopPlayerAudio();

    m_talker.reset();
    m_window.reset();
    // The exchange returns the old state, so the sound is started only if disturbSound() had
    // killed it.
    if (!std::exchange(m_soundIsUp, true))
        m_sound.start();
}

void Stress::oneOf(std::initializer_list<Action> actions)
{
    // The whole list is built, but only the picked action runs.
    pick(actions)();
}

// Takes one object a single step. A missing object is created; an existing one is destroyed on a
// draw of 0, or else gets one of the actions. Actions run only while the object exists, so they
// may use it without a check. The pointer that create returns becomes the property of object.
template <typename Pointer, typename Create>
void Stress::drive(Pointer& object, Create create, std::initializer_list<Action> actions)
{
    if (!object) {
        object = Pointer(create());
        // Destroys the object straight after its creation, while whatever it started may still be
        // starting.
        if (between(0, 7) == 0)
            object.reset();
    } else if (between(0, 5) == 0) {
        object.reset();
    } else {
        oneOf(actions);
    }
}

QString Stress::someSource()
{
    // A name listed twice is twice as likely. There is a "Lesson" window only while m_window is
    // set, and this class never opens one called "Gone".
    return pick(
        {"window_Lesson", "window_Lesson", "desktop_0_0_320_180", "desktop_100_50_201_301", "window_Gone"});
}

QString Stress::someFile(const char* suffix)
{
    // The counter is shared by all suffixes, so no name comes twice: 1.aac may be followed by
    // 2.mp4.
    return m_directory.filePath(QString("%1.%2").arg(++m_files).arg(suffix));
}

void Stress::driveWebcam()
{
    auto& webcam = m_webcam;
    // Draws all its arguments anew each time, so a webcam that replaces another seldom resembles
    // it.
    const auto create = [&] {
        return new ZavLiveWebcam(pick({"virtual", "virtual", "absent"}), 1, someLength(), someLength(),
                                 coin(), static_cast<ZavVideoResolution>(between(0, 1)), coin(),
                                 someMultiplier());
    };
    // The second and third actions ask the webcam for its state and switch to the opposite one.
    drive(webcam, create,
          {[&] { webcam->changeOutput(someLength(), someLength()); },
           [&] { webcam->isOnLive() ? webcam->stopLive() : webcam->startLive(); },
           [&] { webcam->doesFlip() ? webcam->stopFlip() : webcam->startFlip(); },
           [&] { webcam->setBitrateX(someMultiplier()); }});
}

void Stress::driveFrontCamera()
{
    drive(m_frontCamera, [&] { return new ZavFrontCamera("virtual", someLength(), someLength()); },
          {[&] { m_frontCamera->changeOutput(someLength(), someLength()); }});
}

void Stress::driveScreen()
{
    drive(m_screen,
          [&] { return new ZavLiveScreen(1, someLength(), someLength(), someLength(), someLength(), 1); },
          {[&] { m_screen->changeOutput(between(-10, 1300), someLength(), someLength(), someLength()); },
           [&] { m_screen->setBitrateX(someMultiplier()); }});
}

template <typename Monitor>
void Stress::driveMonitor(std::unique_ptr<Monitor>& monitor)
{
    drive(monitor, [] { return new Monitor(kClassroom, kUser); },
          {[&] { monitor->changeDelay(); }, [&] { monitor->getReceivingStatisticsData(); }});
}

void Stress::driveMonitors()
{
    // Only one of the two takes a step; the other stays as it was.
    coin() ? driveMonitor(m_webcamMonitor) : driveMonitor(m_screenMonitor);
}

Stress::Player Stress::createPlayer(AudioPlayerType type)
{
    // Each type gets both the path and the bytes of the clip, so callers need not tell file and
    // memory players apart. The bytes are passed as a pointer into m_clip, which is filled in the
    // constructor and left alone afterwards.
    Player player(CreateAudioPlayer(type, m_clipPath, 1, m_clip.data(), m_clip.size()));
    player->setClassRoomID(kClassroom);
    player->setRemoteUserID(kUser);
    player->open_audio("mic");
    return player;
}

void Stress::drivePlayer()
{
    const auto type = static_cast<AudioPlayerType>(between(AUDIO_MICPHONE, AUDIO_MEMORY));
    // There is one slot per type, so players of different types exist side by side.
    Player& player = m_players[type];
    const auto* pcm = reinterpret_cast<const unsigned char*>(m_speech.data());
    float volume = 0;
    bool flag = false;

    // Calls joined by a comma run in order within one step, such as a close followed directly by
    // an open. The data length starts at -1, so negative and empty input occurs too.
    // set_player_type() may give a player another type than the slot that holds it; the slot stays
    // the same.
    drive(
        player, [&] { return createPlayer(type); },
        {[&] { player->open_audio("mic"); }, [&] { player->close_audio(), player->open_audio("mic"); },
         [&] { coin() ? player->close_audio() : player->pause_audio(); },
         [&] { coin() ? player->openVolNotify() : player->closeVolNotify(); },
         [&] { coin() ? player->startSendAudio() : player->stopSendAudio(); },
         [&] { coin() ? player->start_listen_self_audio() : player->stop_listen_self_audio(); },
         [&] {
             // Zero is among the draws for the first and the last argument, so values that fit no
             // real sound are passed as well.
             player->set_audio_player_parameter(between(0, 2), 16, pick({0, 11025, 16000, 48000}));
         },
         [&] { player->set_audio_player_data(pcm, between(-1, 8000)); },
         [&] { player->set_volume_multiplier(someMultiplier()), player->set_mic_volume(someMultiplier()); },
         [&] { player->get_mic_volume(&volume), player->get_mic_mute(&flag), player->get_mic_boost(&flag); },
         [&] { player->set_mic_mute(between(0, 3) == 0), player->set_mic_boost(coin()); },
         [&] { player->get_audio_duration(), player->get_play_progress(); },
         [&] { player->setRemoteUserID(between(1, 2)); },
         [&] { player->set_player_type(coin() ? type : between(0, AUDIO_NONE)); }});
}

void Stress::driveManager()
{
    // The chosen action runs before this method returns, so it can fill these locals by reference.
    std::vector<_ZavAudioInDevInfo> microphones;
    std::vector<_ZavAudioOutDevInfo> speakers;
    std::vector<ZavAVDeviceInfo> cameras;
    float volume = 0;

    // Starting is listed twice and does not look at the current state, so a start may follow a
    // start, and a stop may come with nothing running.
    oneOf({[] { manager().startPlayerAudio(); }, [] { manager().startPlayerAudio(); },
           [] { manager().startAudioProcess(); }, [] { manager().stopPlayerAudio(); },
           [] { manager().stopPlayerAudio(), manager().startPlayerAudio(); },
           [&] { coin() ? manager().startAudioMixer() : manager().stopAudioMixer(); },
           [&] {
               // Goes beyond ordinary delays at both ends, with -5 and 100000.
               manager().setAudioPlayerDelay(pick({-5, 0, 200, 500, 100000}));
           },
           [&] {
               manager().set_audio_output_volume(someMultiplier()), manager().get_audio_output_volume(volume);
           },
           [&] { manager().listAudioInDevices(microphones), manager().listAudioOutDevices(speakers); },
           [&] { manager().listVideoDevices(cameras); }});
}

// Needs an existing recorder, which holds because it is called only from the actions given to
// drive().
void Stress::startClassroomRecording()
{
    // The file and the push address are drawn apart, so a recording may have both, either or
    // neither.
    const QString file = between(0, 4) ? someFile("mp4") : QString();
    // Comes after someFile(), which has just raised m_files: a recording to 5.mp4 is pushed under
    // the name 5. Without a file the number stays, and a name may come again.
    const QString push = coin() ? m_rtmp.pushUrl(QString::number(m_files)) : QString();
    m_classroomRecorder->startAVRecorder(file, push, m_rtmp.applicationUrl(), someSource(), {}, {}, coin(),
                                         coin(), coin(), "hd720");
}

void Stress::driveClassroomRecorder()
{
    auto& recorder = m_classroomRecorder;
    // Starting fills three of the seven actions, so it often meets a recording that is already
    // running.
    drive(recorder, CreateAVRecorder,
          {[&] { startClassroomRecording(); }, [&] { startClassroomRecording(); },
           [&] { startClassroomRecording(); },
           [&] { coin() ? recorder->stopAVRecorder() : recorder->terminateAVRecorder(); },
           [&] { recorder->changeVideoRecordMode(someSource()); },
           [&] { recorder->recordMicphone(coin()), recorder->canAVrecord(coin()); },
           [&] { recorder->openScreen(someLength(), someLength(), someLength(), someLength()); },
           [&] {
               coin() ? recorder->resizeScreen(0, 0, someLength(), someLength()) : recorder->closeScreen();
           }});
}

void Stress::driveAudioRecorders()
{
    // Drawn before it is known whether a recording starts, so numbers may be skipped.
    const QString file = someFile(pick({"aac", "mp3", "m4a", "unknown"}));
    // The two recorder types share all the calls used here except startRecorder(), whose arguments
    // differ, so the caller passes the start as an action.
    const auto driveWith = [&]<typename Recorder>(std::unique_ptr<Recorder>& recorder, const Action& start) {
        drive(recorder, [] { return new Recorder; },
              {start, start, [&] { recorder->stopRecorder(); },
               [&] { coin() ? recorder->pauseRecorder() : recorder->resumeRecorder(); }});
    };
    if (coin())
        driveWith(m_microphoneRecorder, [&] { m_microphoneRecorder->startRecorder(file); });
    else
        driveWith(m_speakerRecorder, [&] { m_speakerRecorder->startRecorder(file, coin()); });
}

void Stress::changeSettings()
{
    // Changes the answers while objects are at work. tidyUp() does not put them back, so a value
    // holds until it is next set.
    setHostSetting("ZAVCamera/CA_ENABLED", pick({"0", "1", "2"}));
    setHostSetting("ZAVCamera/USE_CS", pick({"0", "1"}));
    setHostSetting("ZAVCamera/AEC_ENABLED", pick({"0", "1", "1", "1"}));
    setHostSetting("ZAVCamera/WEBCAM_HAS_SUBTITLE", pick({"0", "1"}));
}

void Stress::feedGarbage()
{
    // May be empty, so feeding no bytes at all is covered.
    std::string bytes(between(0, 300), '\0');
    // About half of the bytes lie between 0 and 2, which makes small values far more frequent than
    // an even draw from 0 to 255 would.
    for (char& byte : bytes)
        byte = static_cast<char>(coin() ? between(0, 2) : between(0, 255));
    const auto feed = pick({ZavMediaProtocol::feedWebcamVideo, ZavMediaProtocol::feedScreenVideo,
                            ZavMediaProtocol::feedWebcamAudio, ZavMediaProtocol::feedScreenAudio});
    // Addressed to the same classroom and user as the monitors, so it can arrive while they are
    // receiving.
    feed(kClassroom, kUser, m_random(), bytes.data(), bytes.size());
}

void Stress::disturbSound()
{
    // While the sound is down, this step only brings it back and plugs the headset in again, since
    // the actions below need it running.
    if (!std::exchange(m_soundIsUp, true)) {
        m_sound.start();
        m_sound.plugSpeaker("headset");
        return;
    }
    // The new playback is made before the old one is destroyed, so the two may overlap for a
    // moment.
    const Action talk = [&] { m_talker = std::make_unique<SoundPlayback>("room", m_speech, kSpeechRate); };
    // After a kill the sound stays down for the other operations, until this one is drawn again or
    // tidyUp() runs.
    oneOf({talk, talk,
           [&] {
               m_sound.pactl({"set-default-sink", pick({"speaker", "headset"})});
           },
           [&] { m_sound.plugMicrophone(); }, [&] { m_sound.plugMicrophone(), m_sound.unplugMicrophone(); },
           [&] { m_sound.kill(), m_soundIsUp = false; }});
}

void Stress::disturbWindow()
{
    // Closes, moves and resizes the window that a recording may have as its source. It may go to
    // negative positions and shrink to 1 by 1.
    drive(m_window,
          [] {
              return new TestWindow(kWindowTitle, {20, 20, 320, 180}, Qt::blue);
          },
          {[&] { m_window->move(between(-200, 1200), between(-100, 700)); },
           [&] { m_window->resize(between(1, 400), between(1, 400)); }});
}

void Stress::idle()
{
    // Handles this thread's events for between 1 ms and a second, which gives the objects time to
    // work between the calls.
    runEventsFor(std::chrono::milliseconds(pick({1, 20, 100, 400, 1000})));
}
