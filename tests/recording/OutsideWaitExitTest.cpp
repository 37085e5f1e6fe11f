// A host that ends while its lesson waits on something outside the engine: the host itself, or a server
// whose name takes long to look up. The exit gives up on such a wait in seconds.

#include "recording/Classroom.h"

#include "ZavExternalMediaManager.h"
#include "ZavMediaProtocol.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <atomic>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

namespace {

constexpr auto kLookupTime = 30s;
/// A name that only this test's resolver knows, and never answers for in time.
constexpr const char* kSlowServer = "lesson-server.test";
/// Far below the lookup, and well above the few seconds that the exit gives a thread that is stuck.
constexpr unsigned kMostExitSeconds = 12;

std::atomic<bool> isTheHostStuck = false;

} // namespace

/// A resolver that gets no answer for the slow server's name, as when its name server is down. Seen by
/// FFmpeg's libraries too.
extern "C" __attribute__((visibility("default"))) int
getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** results)
{
    if (node && std::strcmp(node, kSlowServer) == 0) {
        std::this_thread::sleep_for(kLookupTime);
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto lookUp = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return lookUp(node, service, hints, results);
}

namespace {

/// Never returns once the host is stuck.
bool uploadStatistics(bool, const char*, const char*, const char*, unsigned char, unsigned char,
                      unsigned char, const char*, unsigned int)
{
    while (isTheHostStuck)
        std::this_thread::sleep_for(1h);
    return true;
}

enum class Outside { TheHostsStatisticsCallback, ALookupOfTheServersName };

/// Where a host writes when it began to exit, since a death test's child shares nothing else.
QString exitTimePath()
{
    return HostServers::path("exit-time");
}

/// Runs in a process of its own, on the servers of the one that started it.
[[noreturn]] void recordAndExit(Outside outside)
{
    HostServers::join();
    ZavMediaProtocol::setUploadStatisticsDataCallback(uploadStatistics);
    ZavExternalMediaManager::instance()->startPlayerAudio();

    const LogCapture log;
    auto* const recorder = new PlayerAVRecorder;
    Lesson lesson{.file = HostServers::path("lesson.mp4")};
    if (outside == Outside::ALookupOfTheServersName)
        lesson.push = QString("rtmp://%1/live/lesson").arg(kSlowServer);
    lesson.startOn(*recorder);
    static_cast<void>(waitUntil([&] { return log.contains("minuend_ms"); }));
    runEventsFor(outside == Outside::ALookupOfTheServersName ? 3s : 1s);

    isTheHostStuck = outside == Outside::TheHostsStatisticsCallback;
    QFile time(exitTimePath());
    time.open(QIODevice::WriteOnly);
    time.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    time.close();
    // Whatever happens, the parent hears of it within the limit.
    alarm(kMostExitSeconds);
    std::exit(0);
}

class HostThatExits : public testing::TestWithParam<Outside> {};

INSTANTIATE_TEST_SUITE_P(, HostThatExits,
                         testing::Values(Outside::TheHostsStatisticsCallback,
                                         Outside::ALookupOfTheServersName),
                         [](const auto& info) {
                             return info.param == Outside::TheHostsStatisticsCallback
                                        ? "WhileItsStatisticsCallbackNeverReturns"
                                        : "WhileTheNameOfItsPushServerIsLookedUp";
                         });

} // namespace

TEST_P(HostThatExits, EndsInSecondsWithItsStatus)
{
    const HostServers servers;
    EXPECT_EXIT(recordAndExit(GetParam()), testing::ExitedWithCode(0), "left behind");
    QFile time(exitTimePath());
    if (time.open(QIODevice::ReadOnly))
        std::printf("the exit took %lld ms\n",
                    QDateTime::currentMSecsSinceEpoch() - time.readAll().toLongLong());
    // The lesson's file was finished before the push was given up.
    if (GetParam() == Outside::ALookupOfTheServersName) {
        expectPlays(HostServers::path("lesson.mp4"), 2);
        expectIndexFirst(HostServers::path("lesson.mp4"));
    }
}
