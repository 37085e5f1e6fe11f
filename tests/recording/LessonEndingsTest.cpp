/*
 * Each scenario starts a lesson, breaks something at a chosen moment, and then checks two things:
 * the order in which the end is reported, and whether the file left behind still plays. Most
 * scenarios share one recorder and one list of events, so events are cleared before a new start
 * and the end is awaited before the file is read. Where the host itself must die, or a second
 * process must compete for a file, the recording runs in the child of a death test. That child
 * joins the servers of its parent and finds the same files through HostServers::path(), and the
 * parent judges what is left.
 */
#include "recording/Classroom.h"

#include "MicphoneRecorder.h"
#include "SpeakerRecorder.h"
#include "ZavExternalMediaManager.h"
#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::AnyOf;
using testing::ElementsAre;

namespace {

/// Leaves this process, and those that it starts meanwhile, so much room for each file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limits are kept for the destructor. Only the soft limit is lowered: a process
        // may raise that again up to its hard limit, whereas a lowered hard limit could not be
        // taken back without privileges.
        getrlimit(RLIMIT_FSIZE, &m_before);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

/// Expects a file's sound to run from its first picture to its last.
void expectSoundThroughout(const QString& file)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the trace names the
    // file that the message is about.
    SCOPED_TRACE(file.toStdString());
    const std::vector<double> pictures = frameTimes(file, "v");
    const std::vector<double> sound = frameTimes(file, "a");
    ASSERT_FALSE(pictures.empty());
    ASSERT_FALSE(sound.empty());
    // Both checks are one-sided. With pictures from 0.0 to 3.1 s, the sound must begin before 0.5
    // s and end after 2.6 s, but it may begin earlier or run on longer.
    EXPECT_LT(sound.front(), pictures.front() + 0.5);
    EXPECT_GT(sound.back(), pictures.back() - 0.5);
}

using LessonEnding = Classroom;

} // namespace

TEST_F(LessonEnding, LosingTheSourceFailsButLeavesAFileThatPlays)
{
    // Both mishaps take the source away in mid-lesson, and here the failure is told before the
    // end. The second case records over the first one's file, which works because the loop has
    // waited for "closed".
    const struct {
        std::function<void()> mishap;
        const char* failure;
    } cases[] = {
        {[&] { recorder->changeVideoRecordMode("window_Nothing"); }, "failed 6000"},
        {[&] { window.close(); }, "failed 4000"},
    };

    for (const auto& [mishap, failure] : cases) {
        begin({.file = path("lesson.mp4")});
        runEventsFor(1500ms);
        mishap();
        waitForEvent("closed");
        EXPECT_THAT(endings(), ElementsAre(failure, "closed"));
        expectPlays(path("lesson.mp4"), 1);
        expectIndexFirst(path("lesson.mp4"));
    }
}

TEST_F(LessonEnding, WhatCannotStartFailsKeepsTheKeySecretAndLeavesNothingBehind)
{
    // A server that has run and been killed leaves a URL on which nobody listens, so that the push
    // is refused at once instead of timing out.
    RtmpServer server;
    server.kill();
    // Puts a user and a password in front of the host. The user, the password, the key and the
    // signature all begin with "s3cret", so a single filter over the log finds a leak of any of
    // them.
    const QString refused =
        server.pushUrl("s3cretKey?sign=s3cretSign").replace("//", "//s3cretUser:s3cretWord@");
    // The device opens like a file but refuses each write for want of space. The lesson therefore
    // gets past its start and fails with a write error, not with the 1006 of a file that cannot be
    // opened.
    QFile::link("/dev/full", path("full.mp4"));
    const struct {
        Lesson lesson;
        // The order counts: a missing window is told before "closed", while the other cases close
        // first and tell their failure afterwards.
        testing::Matcher<const QStringList&> events;
    } cases[] = {
        {{}, ElementsAre("closed", "failed 1001")},
        {{.file = path("lesson.unknown")}, ElementsAre("closed", "failed 1001")},
        {{.file = path("lesson.mp4"), .mode = "window_Nothing"}, ElementsAre("failed 4001", "closed")},
        {{.file = path("missing/lesson.mp4")}, ElementsAre("closed", "failed 1006")},
        // An MP4's first write comes with its first fragment. From then on every write fails, and whether 32
        // pictures or 101 sound frames come first depends on how many pictures a second the machine makes.
        {{.file = path("full.mp4")}, ElementsAre("closed", AnyOf("failed 2001", "failed 2002"))},
        {{.file = path("lesson.mp4"), .push = refused}, ElementsAre("closed", "failed 1006")},
        // A push goes to the network, never into a file.
        {{.file = path("notaurl.mp4"), .push = "notaurl"}, ElementsAre("closed", "failed 1006")},
        {{.push = "file:" + path("pushed.flv")}, ElementsAre("closed", "failed 1006")},
        {{.push = "pipe:1"}, ElementsAre("closed", "failed 1006")},
    };
    // A push target such as "notaurl" would be a relative file name if it were taken for a file.
    // With this directory as the current one, such a file would turn up where the test looks for
    // it below.
    QDir::setCurrent(path({}));

    // One ordinary recording comes before the counting, so that threads and descriptors which stay
    // open after a first use belong to the baseline and are not taken for leaks of the failed
    // starts.
    begin({.file = path("first.mp4")});
    stopAndWait();
    runEventsFor(1s);
    const int threads = threadCount();
    const int descriptors = fileDescriptorCount();

    for (const auto& expected : cases) {
        events.clear();
        // Even a lesson that cannot work is accepted with 0. Its failure arrives later as an
        // event, which is why both events are awaited before the next case clears the list.
        ASSERT_EQ(expected.lesson.startOn(*recorder), 0);
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
        EXPECT_THAT(events, expected.events);
    }
    // Threads and descriptors may go a little after the last event, so the counts are polled until
    // they are back at the baseline or below it.
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threads && fileDescriptorCount() <= descriptors; }));
    for (const char* unwritten : {"notaurl", "notaurl.mp4", "pushed.flv"})
        EXPECT_FALSE(QFile::exists(path(unwritten))) << unwritten;
    // The reason for the refusal must have been uploaded. Without this check, the search for
    // secrets below would also pass if nothing had been told at all.
    EXPECT_FALSE(uploads.texts("PushRecord/AVRecorder").filter("Connection refused").isEmpty());
    EXPECT_THAT((log.lines() + uploads.texts()).filter("s3cret"), testing::IsEmpty());

    // The same recorder must still make a good file after all these failures.
    begin({.file = path("lesson.mp4")});
    runEventsFor(1s);
    stopAndWait();
    expectPlays(path("lesson.mp4"), 0.5);
}

TEST_F(LessonEnding, AKeyThatSpellsItsHostOrEndsWithASlashStaysOutOfTheLog)
{
    // In the first two cases the host's name occurs again inside the secret part, so the key must
    // be masked by its place in the URL: "localhost-9f8e7d" becomes "***" while the host in front
    // stays readable. In the third, the key is the last part that is not empty, and the slash
    // after it is kept.
    const struct {
        const char* push;
        const char* key;
        const char* shown;
    } cases[] = {
        {"rtmp://localhost:1/live/localhost-9f8e7d", "9f8e7d", "rtmp://localhost:1/live/***"},
        {"rtmp://localhost:1/live/lesson?auth=localhost:1:s3cr3t", "s3cr3t",
         "rtmp://localhost:1/live/***?auth=***"},
        {"rtmp://127.0.0.1:1/nope/Kx3secret/", "Kx3secret", "rtmp://127.0.0.1:1/nope/***/"},
    };

    for (const auto& [push, key, shown] : cases) {
        SCOPED_TRACE(push);
        // The log grows from case to case, so only the lines added since this point are searched
        // for the masked URL. The second case's URL also contains the first one's masked form, and
        // lines of another case could otherwise satisfy the check.
        const qsizetype linesBefore = log.lines().size();
        events.clear();
        ASSERT_EQ((Lesson{.file = path("lesson.mp4"), .push = push}.startOn(*recorder)), 0);
        waitForEvent("closed");
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
        EXPECT_THAT(events, ElementsAre("closed", "failed 1006"));
        const QStringList lessonLog = log.lines().mid(linesBefore);
        EXPECT_THAT((lessonLog + uploads.texts()).filter(key), testing::IsEmpty());
        // The refusal is told, with the URL.
        EXPECT_FALSE(lessonLog.filter(shown).isEmpty());
    }
}

TEST_F(LessonEnding, ALessonStoppedBeforeItWroteAnythingOnlyCloses)
{
    const RtmpServer server;
    RtmpServer frozen;
    frozen.freeze();
    const struct {
        Lesson lesson;
        // How long the lesson runs before it is stopped: 0 ms stops it right after its start, and
        // 100 ms while it is still getting going. The frozen server gets 2 s because its
        // connection is never answered.
        std::chrono::milliseconds before;
    } cases[] = {
        {{.file = path("lesson.mp4")}, 0ms},
        {{.file = path("lesson.mp4")}, 100ms},
        {{.push = server.pushUrl("early")}, 0ms},
        {{.push = server.pushUrl("early")}, 100ms},
        {{.file = path("lesson.mp4"), .push = server.pushUrl("early")}, 0ms},
        {{.file = path("lesson.mp4"), .push = server.pushUrl("early")}, 100ms},
        // As a push on a slow network does while it connects.
        {{.push = frozen.pushUrl("frozen")}, 2s},
    };

    for (const auto& [lesson, before] : cases) {
        SCOPED_TRACE(testing::Message() << lesson.file.toStdString() << " " << lesson.push.toStdString()
                                        << " stopped after " << before.count() << " ms");
        events.clear();
        ASSERT_EQ(lesson.startOn(*recorder), 0);
        runEventsFor(before);
        stopAndWait();
        // A failure came a few milliseconds after the end.
        runEventsFor(1s);
        EXPECT_THAT(endings(), ElementsAre("closed"));
    }
    frozen.thaw();
}

TEST_F(LessonEnding, ADiskThatFillsUpFailsButLeavesAFileThatPlays)
{
    // Started before the limit is set, since a process inherits the limits in force at its start.
    // The recording on the server's side can therefore grow past 100,000 bytes.
    const RtmpServer server;
    const Samples words = speech(QString("The disk fills up while the teacher goes on. ").repeated(5), kRate);
    {
        // The limit lasts until the end of this block, so it covers the lesson up to its failure
        // and is lifted before the file is checked.
        const FileSizeLimit limit(100'000);
        begin({.file = path("lesson.mp4"), .push = server.pushUrl("lesson")});
        play(words);
        waitForEvent("failed");
    }
    // Pictures and sound are written in turn, and whichever write first hits the limit decides
    // between the two errors.
    EXPECT_THAT(events, ElementsAre("closed", AnyOf("failed 2001", "failed 2002")));
    expectPlays(path("lesson.mp4"), 1);
    EXPECT_THAT(QDir(path({})).entryList(QDir::Files), ElementsAre("lesson.mp4")) << "no copy is left over";
}

TEST_F(LessonEnding, AServerThatDiesOrFreezesEndsTheRecordingAndLeavesAFileThatPlays)
{
    // A server that freezes later would first have the system's buffers fill up, which a lesson takes long
    // to do over the loopback interface.
    const struct {
        const char* mishap;
        QStringList events;
    } cases[] = {
        {"dies", {"closed", "failed 2001"}},
        {"is frozen from the start", {"failed 8000", "closed"}},
    };
    // With the default action, a SIGPIPE from writing to the dead server's connection would end
    // this whole process. Getting past this case shows that a recording does not need its host to
    // ignore the signal.
    std::signal(SIGPIPE, SIG_DFL);

    for (const auto& [mishap, expectedEvents] : cases) {
        SCOPED_TRACE(mishap);
        RtmpServer server;
        std::optional<int> lastPushResult;
        const QMetaObject::Connection reports = QObject::connect(
            recorder.get(), &PlayerAVRecorder::pushing, [&](int result, int) { lastPushResult = result; });
        const Lesson lesson{.file = path("lesson.mp4"), .push = server.pushUrl("lesson")};
        events.clear();
        // The expected events also select the mishap. A server that dies does so after a second of
        // a running lesson, while the frozen one is stopped before the lesson starts, so that its
        // connection is never answered.
        if (expectedEvents.contains("failed 2001")) {
            begin(lesson);
            runEventsFor(1s);
            server.kill();
        } else {
            server.freeze();
            ASSERT_EQ(lesson.startOn(*recorder), 0);
        }

        // A limit of the test's own, beside the one in waitUntil(): an end that comes, but later
        // than 15 s, fails as well.
        const QDeadlineTimer deadline(15s);
        ASSERT_TRUE(waitUntil([&] { return events.contains("closed"); }));
        EXPECT_FALSE(deadline.hasExpired());
        EXPECT_EQ(events, expectedEvents);
        if (expectedEvents.contains("failed 2001")) {
            // Without any report the value is 0, which fails the check, so a negative result must
            // really have been signalled.
            EXPECT_LT(lastPushResult.value_or(0), 0) << "the 32nd failure in a row is reported";
            expectPlays(lesson.file, 1);
        } else {
            // The sound was to start once the push had been opened.
            EXPECT_GT(frameTimes(lesson.file, "v").back(), 10);
        }
        expectIndexFirst(lesson.file);
        // The slot writes to a variable of this round, while the recorder lives on into the next.
        // Left connected, it would write to a variable that no longer exists.
        QObject::disconnect(reports);
        server.thaw();
    }
}

TEST_F(LessonEnding, ADeadServerEndsAPushAlone)
{
    RtmpServer server;
    PlayerAVRecorder pushOnly;
    int pushOnlyError = 0;
    QObject::connect(&pushOnly, &PlayerAVRecorder::failed,
                     [&](ZavCameraError error) { pushOnlyError = error; });

    Lesson{.push = server.pushUrl("alone")}.startOn(pushOnly);
    waitForCapture();
    // The push connects beside the recording; one that the dead server refuses fails with 1006.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(server.recording("alone")).size() > 0; }));
    server.kill();
    std::signal(SIGPIPE, SIG_DFL);

    ASSERT_TRUE(waitUntil([&] { return pushOnlyError != 0; }));
    EXPECT_THAT(pushOnlyError, AnyOf(ZavErrorVideoWrite, ZavErrorAudioWrite));
}

TEST_F(LessonEnding, AFrozenServerHoldsUpNeitherAStopNorTheFile)
{
    RtmpServer server;
    begin({.file = path("lesson.mp4"), .push = server.pushUrl("lesson")});
    // The push is already running when the server freezes, so this stop meets a connection that
    // has gone silent. The lessons further down meet one that is never established.
    server.freeze();
    runEventsFor(1500ms);
    stopAndWait();
    EXPECT_THAT(endings(), ElementsAre("closed"));
    expectPlays(path("lesson.mp4"), 1);

    // Only "rtmp:" has a timeout of its own: a stop or the watchdog must end the wait for these.
    const Lesson unanswered{.file = path("unanswered.mp4"),
                            .push = server.pushUrl("x").replace("rtmp", "rtmps")};
    events.clear();
    unanswered.startOn(*recorder);
    // Time is counted from the moment the file is open, so a slow start does not eat into the 3 s
    // of pictures that are checked for below.
    ASSERT_TRUE(waitUntil([&] { return isOpen(unanswered.file); }));
    runEventsFor(3s);
    stopAndWait();
    // This is the watchdog's line in the log. Its absence shows that the stop itself ended the
    // wait, and did not merely coincide with the watchdog doing so.
    EXPECT_FALSE(log.contains("io is overtime"));
    EXPECT_THAT(endings(), ElementsAre("closed"));
    expectSoundThroughout(unanswered.file);
    EXPECT_GT(frameTimes(unanswered.file, "v").back(), 2);

    events.clear();
    // The same lesson again, now without a stop: the watchdog has to end it, with 8000, after more
    // than 10 s of pictures.
    unanswered.startOn(*recorder);
    waitForEvent("closed");
    EXPECT_THAT(endings(), ElementsAre("failed 8000", "closed"));
    expectSoundThroughout(unanswered.file);
    EXPECT_GT(frameTimes(unanswered.file, "v").back(), 10);
}

TEST_F(LessonEnding, SoundThatDriesUpFailsEveryKindOfRecording)
{
    SpeakerRecorder speaker;
    MicphoneRecorder microphone;
    PlayerAVRecorder latecomer;
    QStringList others;
    QObject::connect(&speaker, &SpeakerRecorder::aCaptureExcept, [&] { others += "speaker aCaptureExcept"; });
    QObject::connect(&speaker, &SpeakerRecorder::failed, [&] { others += "speaker failed"; });
    QObject::connect(&microphone, &MicphoneRecorder::failed, [&] { others += "microphone failed"; });
    QObject::connect(&latecomer, &PlayerAVRecorder::failed,
                     [&](int error) { others += QString::number(error); });

    microphone.startRecorder(path("microphone.mp3"));
    speaker.startRecorder(path("speaker.m4a"));
    waitForCapture();
    begin({.file = path("lesson.mp4")});
    runEventsFor(1500ms);
    ZavExternalMediaManager::instance()->stopPlayerAudio();
    // Started after the sound has gone, so this one never receives any. It fails with an error of
    // its own, 1021, whereas the lesson that loses its sound midway fails with 2000.
    Lesson{.file = path("late.mp4")}.startOn(latecomer);

    waitForEvent("failed");
    // Two events from the speaker and one each from the microphone and the latecomer. The
    // recorders fail independently of one another, so the order among them is left open.
    ASSERT_TRUE(waitUntil([&] { return others.size() == 4; }));
    EXPECT_THAT(events, ElementsAre("aCaptureExcept", "closed", "failed 2000"));
    EXPECT_THAT(others, testing::UnorderedElementsAre("speaker aCaptureExcept", "speaker failed",
                                                      "microphone failed", "1021"));
    expectPlays(path("lesson.mp4"), 1);
    EXPECT_GT(secondsOf(decodeSound(path("speaker.m4a"), kRate)), 1);
    EXPECT_GT(frameTimes(path("late.mp4"), "v").back(), 9);
}

TEST_F(LessonEnding, WithTheDesktopsSoundGoesOnThroughARestartOfTheSoundServer)
{
    constexpr double kHz = 440;
    constexpr int kCheckedSeconds = 6;
    const Samples played = tone(kHz, kRate, 60);
    std::optional<SoundPlayback> playback(std::in_place, "speaker", played, kRate);
    // The engine may still be getting to know a server that started just now.
    ASSERT_TRUE(waitUntil([&] { return recorder->canAVrecord(true) == 0; }));
    begin({.file = path("lesson.mp4"), .systemSound = true});
    runEventsFor(6s);
    // The playback is a client of the server that is about to be killed. It ends first, and a new
    // one is made once the server is back. The 3 s in between stay below the 10 s after which a
    // lesson gives up.
    playback.reset();
    sound.kill();
    runEventsFor(3s);
    sound.start();
    playback.emplace("speaker", played, kRate);
    runEventsFor(15s);
    stopAndWait();

    EXPECT_THAT(endings(), ElementsAre("closed"));
    expectPlays(path("lesson.mp4"), 20);
    // Silence stands for the time that the server was gone, so the sound keeps its place beside the pictures.
    const Samples heard = decodeSound(path("lesson.mp4"), kRate);
    EXPECT_GT(secondsOf(heard), frameTimes(path("lesson.mp4"), "v").back() - 1);
    // Taking the last 6 s of a shorter span would be undefined, so the test must stop here if
    // there is less sound.
    ASSERT_GT(secondsOf(heard), kCheckedSeconds);
    const std::span last = std::span(heard).last(kCheckedSeconds * kRate);
    for (int second = 0; second < kCheckedSeconds; ++second) {
        // The last 6 s lie well within the 15 s after the restart, so a tone there shows that the
        // recording has found the new server. Each second is measured by itself, since a gap could
        // be lost in an average over all of them.
        EXPECT_GT(amplitudeAt(last.subspan(second * kRate, kRate), kHz, kRate), 5000)
            << "in second " << second << " of the last " << kCheckedSeconds;
    }
}

TEST_F(LessonEnding, WithTheDesktopsSoundFailsOnceTheSoundServerHasStayedAwayFor10s)
{
    ASSERT_TRUE(waitUntil([&] { return recorder->canAVrecord(true) == 0; }));
    begin({.file = path("lesson.mp4"), .systemSound = true});
    runEventsFor(1s);
    sound.kill();
    QElapsedTimer away;
    away.start();
    waitForEvent("failed");

    // The timer starts just after the kill, and half a second is allowed for that. A lesson that
    // gave up early, say after 5 s, would fail here.
    EXPECT_GE(away.elapsed(), 9'500);
    EXPECT_THAT(endings(), ElementsAre("closed", "failed 2000"));
    // Looked up in the full list, because endings() leaves this event out.
    EXPECT_TRUE(events.contains("aCaptureExcept"));
    expectPlays(path("lesson.mp4"), 1);
}

TEST_F(LessonEnding, WithoutASpeakerSystemSoundCannotBeRecorded)
{
    ZavExternalMediaManager::instance()->stopPlayerAudio();
    sound.kill();
    EXPECT_EQ(recorder->canAVrecord(false), 2);
    EXPECT_EQ(recorder->canAVrecord(true), 2);

    Lesson{.file = path("lesson.mp4"), .systemSound = true}.startOn(*recorder);
    waitForEvent("failed");
    // Here the sound cannot even be opened, so the lesson ends with "aOpenExcept" and 1031, not
    // with the "aCaptureExcept" and 2000 of sound that is lost on the way.
    EXPECT_THAT(events, ElementsAre("aOpenExcept", "closed", "failed 1031"));
}

TEST_F(LessonEnding, ATerminatedRecordingLeavesTheNextAlone)
{
    const Lesson lesson{.file = path("lesson.mp4")};
    EXPECT_EQ(recorder->stopAVRecorder(), -1);
    begin(lesson);
    // A start during a recording is turned down with -1 and must not disturb the one that runs.
    EXPECT_EQ(lesson.startOn(*recorder), -1);
    runEventsFor(1s);

    EXPECT_EQ(recorder->terminateAVRecorder(), 0);
    // No events are run between the call and this check, so "closed" must have been told before
    // terminateAVRecorder() returned.
    EXPECT_THAT(events, ElementsAre("closed"));
    begin(lesson);
    // The terminated recording may still be winding up while its successor writes to the same
    // file. Once the log tells of its finish, another second passes for late events, none of which
    // may reach the new lesson.
    ASSERT_TRUE(waitUntil([&] { return log.contains("recording screen is finished"); }));
    runEventsFor(1s);
    EXPECT_THAT(events, testing::IsEmpty());
    stopAndWait();
    expectPlays(lesson.file, 0.5);
}

TEST_F(LessonEnding, DestroyingTheRecorderFinishesTheFile)
{
    begin({.file = path("lesson.mp4")});
    runEventsFor(1s);
    recorder.reset();
    // A destroyed recorder can no longer signal "closed", so the test watches for the file itself
    // to be let go.
    ASSERT_TRUE(waitUntil([&] { return !isOpen(path("lesson.mp4")); }));
    expectPlays(path("lesson.mp4"), 0.5);
    expectIndexFirst(path("lesson.mp4"));
}

TEST_F(LessonEnding, LeavesTheUsersFilesBesideItAloneAndOpensNoneOfThem)
{
    // All these names begin like those of the engine's own copies beside a lesson, and may still
    // be neither removed, overwritten nor opened.
    const QStringList usersFiles{"lesson.mp4.copy-1", "lesson.mp4.copy-backup", "lesson.mp4.copy-Final2",
                                 "lesson.mp4.copy-old", "lesson.mp4.copy-open"};
    for (const QString& name : usersFiles) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    // Opening a pipe waits for its writer.
    ASSERT_EQ(mkfifo(qPrintable(path("lesson.mp4.copy-pipe")), 0600), 0);
    // Another program has this one open, without a lock.
    QProcess reader;
    reader.setStandardInputFile(path("lesson.mp4.copy-open"));
    reader.start("sleep", {"60"});
    ASSERT_TRUE(reader.waitForStarted());

    begin({.file = path("lesson.mp4")});
    runEventsFor(1s);
    EXPECT_EQ(recorder->stopAVRecorder(), 0);
    // The result is kept rather than asserted at once, so that the reader is ended before a
    // failure can leave the test. A recorder that opened the pipe would hang there, and 5 s tell
    // that apart from an ordinary finish.
    const bool hasClosed = waitUntil([&] { return events.contains("closed"); }, 5s);
    reader.kill();
    reader.waitForFinished();
    ASSERT_TRUE(hasClosed) << "not closed within 5 s";

    expectIndexFirst(path("lesson.mp4"));
    for (const QString& name : usersFiles)
        EXPECT_EQ(contentsOf(path(name)), name.toUtf8()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(path("lesson.mp4.copy-pipe")).exists());
    // The five files, the lesson and the pipe make seven. QDir::System is needed because a pipe is
    // not listed among ordinary files.
    EXPECT_EQ(QDir(path({})).entryList(QDir::Files | QDir::System).size(), usersFiles.size() + 2);
}

namespace {

// nameOf() uses these values as indices, so a new one needs its name at the same place there, and
// an entry in the instantiation.
enum class HostEnd { Stops, Exits, IsKilled, IsKilledWhileItPutsTheIndexFirst };

constexpr int kTriesToKillDuringTheCopy = 5;

/// What a killed host's file must hold, up to its last second, which the kill may cut.
constexpr double kSecondsBeforeTheKill = 6;
// The host waits until both streams reach 6 + 1 = 7 s and then kills itself. With up to 1 s lost
// in the kill, 6 s must still play.
constexpr double kSecondsTheKillMayCut = 1;

/// Whether both of the file's streams are as long as that, as far as it has been written.
bool holdsAllThatIsChecked(const QString& path)
{
    const auto reaches = [&](const char* stream) {
        const std::vector<double> times = frameTimes(path, stream);
        return !times.empty() && times.back() >= kSecondsBeforeTheKill + kSecondsTheKillMayCut;
    };
    try {
        return reaches("a") && reaches("v");
    } catch (const std::runtime_error&) {
        return false; // Not even its header has been written.
    }
}

/// Kills this process as soon as anybody reads `path`, which during a recording only the copy that puts the
/// index first does.
void killAtFirstReadOf(const QString& path)
{
    // The watch is in place before the recording is stopped, or the copy's first read could be
    // missed. The thread sleeps in read() until then. The copy goes on while the signal is on its
    // way, which is why the parent allows several tries.
    const int events = inotify_init();
    ASSERT_GE(inotify_add_watch(events, qPrintable(path), IN_ACCESS), 0);
    std::thread([events] {
        inotify_event event{};
        if (read(events, &event, sizeof event) > 0)
            kill(getpid(), SIGKILL);
    }).detach();
}

/// Runs in a process of its own, on the servers of the one that started it.
void recordAndEnd(HostEnd end)
{
    HostServers::join();
    ZavExternalMediaManager::instance()->startPlayerAudio();

    const LogCapture log;
    PlayerAVRecorder recorder;
    Lesson{.file = HostServers::path("lesson.mp4")}.startOn(recorder);
    static_cast<void>(waitUntil([&] { return log.contains("minuend_ms"); }));
    if (end == HostEnd::IsKilled) {
        // However slowly a busy machine gets there.
        const QString file = HostServers::path("lesson.mp4");
        // The file is read while it is being written, and events are run between the looks. If the
        // deadline passes, the kill comes all the same, and the parent finds the file too short.
        for (const QDeadlineTimer deadline(90s); !holdsAllThatIsChecked(file) && !deadline.hasExpired();)
            runEventsFor(500ms);
        kill(getpid(), SIGKILL);
    }
    runEventsFor(1s);
    if (end == HostEnd::IsKilledWhileItPutsTheIndexFirst) {
        killAtFirstReadOf(HostServers::path("lesson.mp4"));
        recorder.stopAVRecorder();
        // Time for the kill to arrive. If it does not, the process exits with 0 and the parent's
        // expectation of SIGKILL fails.
        runEventsFor(30s);
    }
    if (end == HostEnd::Stops)
        recorder.stopAVRecorder();
    // std::exit() does not destroy the local recorder, so finishing the file is left to what runs
    // at exit. With HostEnd::Stops, the stop was asked for just before, and the exit must not cut
    // it short.
    std::exit(0);
}

class EndingHost : public testing::TestWithParam<HostEnd> {};

} // namespace

TEST_P(EndingHost, StillLeavesAFileThatPlays)
{
    const HostServers servers;
    const QString file = HostServers::path("lesson.mp4");
    if (GetParam() == HostEnd::IsKilled) {
        EXPECT_EXIT(recordAndEnd(GetParam()), testing::KilledBySignal(SIGKILL), "");
        expectPlays(file, kSecondsBeforeTheKill, kSecondsTheKillMayCut);
        // A "moof" box marks a file still in fragments: the kill left no time to put the index
        // first, and the file must play without that.
        EXPECT_THAT(topLevelBoxes(file), testing::Contains("moof"));
    } else if (GetParam() == HostEnd::IsKilledWhileItPutsTheIndexFirst) {
        // The copy is quick, and a busy machine may let it end before the kill that its first read brings:
        // the host is started again until a kill comes in the middle of it, which leaves the original in
        // fragments. Each try must leave the lesson alone and playing.
        bool killedDuringTheCopy = false;
        for (int attempt = 0; attempt < kTriesToKillDuringTheCopy && !killedDuringTheCopy; ++attempt) {
            // Only the parent removes the result of the last try. A child comes through this loop
            // as well, and must not touch the files.
            if (servers.areHere())
                QFile::remove(file);
            EXPECT_EXIT(recordAndEnd(GetParam()), testing::KilledBySignal(SIGKILL), "");
            if (!servers.areHere())
                continue; // The process of a later try passes here on its way to its own.
            expectPlays(file, 0.5);
            EXPECT_THAT(QDir(QFileInfo(file).path()).entryList(QDir::Files), ElementsAre("lesson.mp4"));
            // Fragments show that the kill came before the copy took the original's place. Without
            // them the copy was faster, and the next try follows.
            killedDuringTheCopy = topLevelBoxes(file).contains("moof");
        }
        EXPECT_TRUE(killedDuringTheCopy) << "no kill came before the copy had taken the lesson's place";
    } else {
        EXPECT_EXIT(recordAndEnd(GetParam()), testing::ExitedWithCode(0), "");
        expectPlays(file, 0.5);
        expectIndexFirst(file);
    }
    EXPECT_THAT(QDir(QFileInfo(file).path()).entryList(QDir::Files), ElementsAre("lesson.mp4"));
}

std::string nameOf(const testing::TestParamInfo<HostEnd>& info)
{
    constexpr std::array names{"ThatStops", "ThatExits", "ThatIsKilled",
                               "ThatIsKilledWhileItPutsTheIndexFirst"};
    // HostEnd::IsKilled, for example, has the value 2 and becomes "ThatIsKilled". at() throws for
    // a value without a name.
    return names.at(static_cast<size_t>(info.param));
}

INSTANTIATE_TEST_SUITE_P(, EndingHost,
                         testing::Values(HostEnd::Stops, HostEnd::Exits, HostEnd::IsKilled,
                                         HostEnd::IsKilledWhileItPutsTheIndexFirst),
                         nameOf);

namespace {

/// Runs in a process of its own, on the servers of the one that started it, and tells how its recording of
/// `file` ended.
void recordBeside(const QString& file)
{
    HostServers::join();
    ZavExternalMediaManager::instance()->startPlayerAudio();

    PlayerAVRecorder recorder;
    QStringList events;
    QObject::connect(&recorder, &PlayerAVRecorder::closed, [&] { events += "closed"; });
    QObject::connect(&recorder, &PlayerAVRecorder::failed,
                     [&](ZavCameraError error) { events += "failed " + QString::number(error); });
    Lesson{.file = file}.startOn(recorder);
    static_cast<void>(waitUntil([&] { return events.size() >= 2; }, 30s));
    // The parent matches this line on stderr. The exit status is 0 in any case, so the text alone
    // carries the verdict.
    std::fprintf(stderr, "events: %s\n", qPrintable(events.join(", ")));
    std::exit(0);
}

} // namespace

TEST(AnotherProcess, FailsAtItsStartToRecordToAFileThatIsBeingRecordedAndLeavesItClean)
{
    const HostServers servers;
    const QString file = HostServers::path("lesson.mp4");
    // Stays empty in the child, which also runs this test's beginning on its way to
    // recordBeside(). A recorder made there would compete for the file before the one that is
    // tested.
    std::optional<PlayerAVRecorder> first;
    QStringList events;
    if (servers.areHere()) {
        ZavExternalMediaManager::instance()->startPlayerAudio();
        first.emplace();
        QObject::connect(&*first, &PlayerAVRecorder::closed, [&] { events += "closed"; });
        QObject::connect(&*first, &PlayerAVRecorder::failed,
                         [&](int error) { events += QString::number(error); });
        Lesson{.file = file}.startOn(*first);
        // The file must have content before the child starts, so that the child meets a recording
        // in progress and not one about to begin.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(file).size() > 0; }, 60s));
    }

    // As a second recording in this process does.
    EXPECT_EXIT(recordBeside(file), testing::ExitedWithCode(0), "events: closed, failed 1006");

    // The first lesson goes on for a second after the intruder has failed. Its single "closed" and
    // a file that plays show that it was not disturbed.
    runEventsFor(1s);
    EXPECT_EQ(first->stopAVRecorder(), 0);
    ASSERT_TRUE(waitUntil([&] { return events.contains("closed"); }, 60s));
    EXPECT_THAT(events, ElementsAre("closed"));
    expectPlays(file, 1);
    expectIndexFirst(file);
}
