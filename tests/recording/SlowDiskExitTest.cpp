// A host that ends while its lesson is being finished on a disk that takes seconds to write a file out.

#include "recording/Classroom.h"

#include "ZavExternalMediaManager.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr auto kSyncTime = 6s;

/// Set in a host's process once its lesson is under way.
std::atomic<bool> isTheDiskSlow = false;

} // namespace

/// Writing a file out to the disk, as the copy that puts a lesson's index first does before it takes the
/// lesson's name, waits for the slow disk.
extern "C" int fsync(int descriptor)
{
    if (isTheDiskSlow)
        std::this_thread::sleep_for(kSyncTime);
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

namespace {

enum class HostEnd { ReturnsFromMain, CallsExit };

/// What a host leaves for the end of its process.
struct HostStatic {
    ~HostStatic() { std::fputs("the host's static object is destroyed\n", stderr); }
};

/// Runs in a process of its own, on the servers of the one that started it.
[[noreturn]] void recordAndEnd(HostEnd end)
{
    static const HostStatic object;
    std::atexit([] { std::fputs("the host's exit handler runs\n", stderr); });
    HostServers::join();
    ZavExternalMediaManager::instance()->startPlayerAudio();

    const LogCapture log;
    auto recorder = std::make_unique<PlayerAVRecorder>();
    Lesson{.file = HostServers::path("lesson.mp4")}.startOn(*recorder);
    static_cast<void>(waitUntil([&] { return log.contains("minuend_ms"); }));
    runEventsFor(1s);

    isTheDiskSlow = true;
    QFile time(HostServers::path("exit-time"));
    time.open(QIODevice::WriteOnly);
    time.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    time.close();
    // Whatever happens, the parent hears of it within the limit.
    alarm(60);
    if (end == HostEnd::ReturnsFromMain) {
        recorder.reset();
        qApp->~QCoreApplication();
    }
    std::exit(0);
}

class SlowDiskHost : public testing::TestWithParam<HostEnd> {};

INSTANTIATE_TEST_SUITE_P(, SlowDiskHost, testing::Values(HostEnd::ReturnsFromMain, HostEnd::CallsExit),
                         [](const auto& info) {
                             return info.param == HostEnd::ReturnsFromMain ? "ThatReturnsFromMain"
                                                                           : "ThatCallsExit";
                         });

} // namespace

TEST_P(SlowDiskHost, EndsWithTheLessonFinishedAndItsOwnHandlersRun)
{
    const HostServers servers;
    const QString file = HostServers::path("lesson.mp4");
    EXPECT_EXIT(recordAndEnd(GetParam()), testing::ExitedWithCode(0),
                "the host's exit handler runs.*the host's static object is destroyed");
    if (QFile time(HostServers::path("exit-time")); time.open(QIODevice::ReadOnly))
        std::printf("the exit took %lld ms\n",
                    QDateTime::currentMSecsSinceEpoch() - time.readAll().toLongLong());
    expectPlays(file, 0.5);
    expectIndexFirst(file);
}
