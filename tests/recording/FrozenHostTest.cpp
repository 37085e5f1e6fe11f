#include "recording/Classroom.h"

#include "MicphoneRecorder.h"
#include "ZavExternalMediaManager.h"
#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int kFreezes = 3;
constexpr auto kFreeze = 10500ms;
constexpr auto kBetweenFreezes = 2s;
constexpr auto kAfterTheLastFreeze = 2s;

/// Runs in a process of its own, on the servers of the one that started it, which freezes it meanwhile.
/// Exits with 0 when neither recording has told of a failure.
void recordThroughFreezes()
{
    HostServers::join();
    ZavExternalMediaManager::instance()->startPlayerAudio();
    const LogCapture log;
    QStringList events;

    AudioPlayer* const microphone = CreateAudioPlayer(AUDIO_MICPHONE);
    std::vector<_ZavAudioInDevInfo> devices;
    ZavExternalMediaManager::instance()->listAudioInDevices(devices);
    microphone->open_audio(devices.at(0).id);

    PlayerAVRecorder lesson;
    QObject::connect(&lesson, &PlayerAVRecorder::failed, [&] { events += "lesson failed"; });
    QObject::connect(&lesson, &PlayerAVRecorder::aCaptureExcept, [&] { events += "lesson aCaptureExcept"; });
    QObject::connect(&lesson, &PlayerAVRecorder::closed, [&] { events += "lesson closed"; });
    MicphoneRecorder talk;
    QObject::connect(&talk, &MicphoneRecorder::failed, [&] { events += "talk failed"; });
    Lesson{.file = HostServers::path("lesson.mp4"), .microphone = true}.startOn(lesson);
    talk.startRecorder(HostServers::path("talk.aac"));
    static_cast<void>(waitUntil([&] { return log.contains("minuend_ms"); }));

    QFile pid(HostServers::path("pid"));
    if (pid.open(QIODevice::WriteOnly))
        pid.write(QByteArray::number(getpid()));
    pid.close();
    for (const QDeadlineTimer deadline(120s);
         !QFile::exists(HostServers::path("thawed")) && !deadline.hasExpired();)
        runEventsFor(100ms);
    runEventsFor(kAfterTheLastFreeze);

    lesson.stopAVRecorder();
    talk.stopRecorder();
    static_cast<void>(waitUntil([&] { return events.contains("lesson closed"); }));
    runEventsFor(1s);
    events.removeAll("lesson closed");
    std::fprintf(stderr, "%s\n", qPrintable(events.join(", ")));
    std::exit(events.isEmpty() ? 0 : 1);
}

/// Stops the host for a while, a few times, as a debugger or a paused virtual machine does.
void freezeTheHost()
{
    QFile pid(HostServers::path("pid"));
    for (const QDeadlineTimer deadline(120s); !pid.open(QIODevice::ReadOnly) && !deadline.hasExpired();)
        std::this_thread::sleep_for(100ms);
    const pid_t host = pid.readAll().toInt();
    for (int freeze = 0; freeze < kFreezes && host > 0; ++freeze) {
        std::this_thread::sleep_for(kBetweenFreezes);
        kill(host, SIGSTOP);
        std::this_thread::sleep_for(kFreeze);
        kill(host, SIGCONT);
    }
    QFile(HostServers::path("thawed")).open(QIODevice::WriteOnly);
}

} // namespace

TEST(FrozenHost, GoesOnRecording)
{
    const HostServers servers;
    std::optional<std::jthread> freezer;
    if (servers.areHere())
        freezer.emplace(freezeTheHost);
    EXPECT_EXIT(recordThroughFreezes(), testing::ExitedWithCode(0), "");
    freezer.reset();

    // The sound of the time that the host ran, less a second for a busy machine.
    const double seconds =
        std::chrono::duration<double>(kFreezes * kBetweenFreezes + kAfterTheLastFreeze).count() - 1;
    const QString lesson = HostServers::path("lesson.mp4");
    expectPlays(lesson, seconds);
    EXPECT_GT(secondsOf(decodeSound(HostServers::path("talk.aac"), kRate)), seconds);

    // The pictures leave out the time that the sound leaves out.
    const std::vector<double> pictures = frameTimes(lesson, "v");
    double longestGap = 0;
    for (size_t index = 1; index < pictures.size(); ++index)
        longestGap = std::max(longestGap, pictures[index] - pictures[index - 1]);
    EXPECT_LT(longestGap, 1);
    EXPECT_NEAR(pictures.back(), frameTimes(lesson, "a").back(), 1);
}
