// lesson [MINUTES]
//
// One whole lesson: camera and microphone out, eight participants in, and the recording on. Fails when memory
// grows after the second minute, or when the recording's sound and picture have drifted apart at its end.

#include "support/Participants.h"
#include "support/Sandbox.h"
#include "support/Sync.h"
#include "support/TestWindow.h"
#include "support/Wait.h"

#include <AudioPlayer.h>
#include <PlayerAVRecorder.h>
#include <ZavExternalMediaManager.h>
#include <ZavLiveWebcam.h>
#include <ZavLiveWebcamMonitor.h>

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <deque>

#include <sys/prctl.h>

namespace {

constexpr int kParticipants = 8;
constexpr int kRate = 16000;
// The level after minute 2 is the baseline, since start-up allocations would otherwise count as
// growth. A run of two minutes or fewer can therefore find no growth.
constexpr int kSettlingMinutes = 2;
constexpr double kMostGrowthMebibytes = 10;
constexpr double kMostLagSeconds = 0.1;

using Player = std::unique_ptr<AudioPlayer, int (*)(AudioPlayer*)>;

// The returned pointer owns the player and gives it back through DeleleAudioPlayer, the
// counterpart of CreateAudioPlayer, never through delete.
Player openPlayer(AudioPlayerType type, int user)
{
    Player player(CreateAudioPlayer(type), DeleleAudioPlayer);
    player->setClassRoomID(kClassroom);
    player->setRemoteUserID(user);
    player->open_audio("mic");
    return player;
}

struct Participant {
    // The counter is captured by reference and shared by all participants, so it must outlive each
    // monitor that can still emit.
    Participant(int user, int& picturesShown)
        : video(kClassroom, user)
        , voice(openPlayer(AUDIO_REMOTE_WEBCAM, user))
    {
        QObject::connect(&video, &ZavLiveWebcamMonitor::imageReady, [&picturesShown] { ++picturesShown; });
    }

    ZavLiveWebcamMonitor video;
    Player voice;
};

void teachForAMinute(const Samples& words, TestWindow& board)
{
    std::unique_ptr<SoundPlayback> teacher;
    for (int second = 0; second < 60; ++second) {
        // The speech starts again within a second of its end, so the microphone hears words
        // through nearly the whole minute.
        if (!teacher || teacher->hasEnded())
            teacher = std::make_unique<SoundPlayback>("room", words, kRate);
        // The hue moves by 6 degrees a second, from 0 to 354, which stays inside Qt's range of 0
        // to 359 and gives the recorder a changed picture each time.
        board.fill(QColor::fromHsv(second * 6, 255, 128));
        runEventsFor(1s);
    }
}

void beepAndFlash(TestWindow& board)
{
    const Player player(CreateAudioPlayer(AUDIO_PCM), DeleleAudioPlayer);
    player->set_audio_player_parameter(1, 16, kRate);
    flashWithBeeps(board, 7, [&player](const Samples& beep) {
        player->set_audio_player_data(reinterpret_cast<const unsigned char*>(beep.data()), beep.size());
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 20;

    // The kernel would slowly round the resident size up to huge pages, which is none of the engine's doing.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    leaveTheDesktopAlone();
    qputenv("ZAV_VIRTUAL_CAMERA", "pattern");
    QLoggingCategory::setFilterRules("default.debug=false\ndefault.info=false");
    const QApplication application(argc, argv);
    const DisplayServer display;
    const SoundServer sound;
    const QTemporaryDir directory;
    const QString file = directory.filePath("lesson.mp4");
    TestWindow board("Board", {0, 0, 1280, 720}, Qt::blue);
    const Samples words = speech("Rivers carry stones, and over the years the stones grow round.", kRate);

    echoToParticipants(kParticipants);
    ZavExternalMediaManager::instance()->startPlayerAudio();
    const ZavLiveWebcam camera("virtual", 1, 640, 480, true, ZavResolutionSD, true, 1);
    const Player microphone = openPlayer(AUDIO_MICPHONE, 0);
    // Declared before the participants, whose handlers write to it, so that it is destroyed after
    // them.
    int picturesShown = 0;
    // A deque builds each participant in place and never moves the earlier ones when it grows, as
    // a vector would have to.
    std::deque<Participant> participants;
    for (int user = 1; user <= kParticipants; ++user)
        participants.emplace_back(user, picturesShown);

    PlayerAVRecorder recorder;
    bool closed = false;
    QObject::connect(&recorder, &PlayerAVRecorder::closed, [&closed] { closed = true; });
    recorder.startAVRecorder(file, {}, {}, "window_Board", {}, {}, true, false, false, "hd720");

    double settled = 0;
    double growth = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        teachForAMinute(words, board);
        const double resident = residentMebibytes();
        // The baseline is overwritten up to minute 2, so growth stays 0 until then. If minute 2
        // ends at 300 MiB and later minutes at 304 and 302, growth is 4: the peak counts, not the
        // last reading.
        if (minute <= kSettlingMinutes)
            settled = resident;
        growth = std::max(growth, resident - settled);
        std::printf("minute %d: %.1f MiB resident, %.1f MiB of heap, %d pictures shown\n", minute, resident,
                    heapMebibytes(), picturesShown);
        std::fflush(stdout);
        // Reading the counter also sets it to 0, so every minute has to bring pictures of its own.
        // The line above prints the count before it is cleared.
        if (closed || std::exchange(picturesShown, 0) == 0)
            qFatal("lesson: the recording or the pictures have ended");
    }

    runEventsFor(5s); // The participants fall silent.
    beepAndFlash(board);
    // A return of 0 is not the end of the recording: the file is read only after the closed
    // signal, which this wait lets arrive.
    if (recorder.stopAVRecorder() != 0 || !waitUntil([&closed] { return closed; }))
        qFatal("lesson: the recording does not end");

    const QString ending = directory.filePath("ending.mkv");
    // Only the last nine seconds are taken, which is where the flashes are. The small picture
    // keeps this quick, and the lossless codecs add no damage of their own to what is measured.
    outputOf("ffmpeg",
             {"-sseof", "-9", "-i", file, "-s", "32x18", "-c:v", "ffv1", "-c:a", "pcm_s16le", ending});
    const std::vector<double> lags = measureSync(ending).flashLags;
    // With seven lags this is the one at index 3, so a single stray measurement at either end of
    // the list does not decide the result.
    const double lag = lags[lags.size() / 2];

    std::printf("memory grew by %.1f MiB; the picture is %.0f ms behind the sound\n", growth, lag * 1000);
    // Both limits are exclusive. The lag is compared by its size, as a picture that runs ahead of
    // the sound is as wrong as one that trails it.
    return growth < kMostGrowthMebibytes && std::abs(lag) < kMostLagSeconds ? 0 : 1;
}
