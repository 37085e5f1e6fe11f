// A host that exits soon after its sound server went away and came back, with a remote player playing by
// itself. Qt's sound output may be caught in the outage for good, and the host must still be able to end.

#include "AudioPlayer.h"

#include "support/HostSettings.h"
#include "support/Sandbox.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <random>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMostExitTime = 10s;
constexpr int kExitsOfEachKind = 3;

enum class Outage { DuringTheOpen, WhilePlaying };

/// Where a host writes when it began to exit, since a death test's child shares nothing else.
QString exitTimesPath()
{
    return qEnvironmentVariable("ZAV_EXIT_TIMES");
}

/// One host's life: it opens a remote player, loses its sound server for a while and exits with the player
/// still open. The times, and the way of exiting, are drawn from `seed`.
[[noreturn]] void exitAfterAnOutage(Outage outage, unsigned seed)
{
    std::mt19937 random(seed);
    const auto someTime = [&](int mostMs) { return std::chrono::milliseconds(random() % (mostMs + 1)); };

    SoundServer server;
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    AudioPlayer* const player = CreateAudioPlayer(AUDIO_REMOTE_WEBCAM);
    player->setClassRoomID(1);
    player->setRemoteUserID(2);
    player->open_audio({});
    if (outage == Outage::WhilePlaying) {
        // The player goes on reporting its level until the very end.
        static bool plays = false;
        QObject::connect(player, &AudioPlayer::volumeChanged, player, [] { plays = true; });
        player->openVolNotify();
        if (!waitUntil([&] { return plays; }))
            std::_Exit(3);
        runEventsFor(someTime(500));
    } else {
        std::this_thread::sleep_for(someTime(30));
    }
    server.kill();
    runEventsFor(someTime(2000));
    server.start();
    runEventsFor(someTime(1500));

    QFile times(exitTimesPath());
    times.open(QIODevice::WriteOnly);
    times.write(QByteArray::number(static_cast<qlonglong>(Clock::now().time_since_epoch() / 1ms)));
    times.close();
    // Whatever happens, the parent hears of it within the limit.
    alarm(std::chrono::duration_cast<std::chrono::seconds>(kMostExitTime).count());
    // Half the hosts end their application object, as a return from main does; the others exit without.
    if (seed % 2)
        qApp->~QCoreApplication();
    std::exit(0);
}

/// A host that exits while several remote players play by themselves, half of the time by ending its
/// application object first.
[[noreturn]] void exitWhilePlaying(bool endsApplication)
{
    constexpr int kPlayers = 4;
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    static std::atomic<int> reporting = 0;
    for (int user = 1; user <= kPlayers; ++user) {
        AudioPlayer* const player = CreateAudioPlayer(AUDIO_REMOTE_WEBCAM);
        player->setClassRoomID(1);
        player->setRemoteUserID(user);
        player->open_audio({});
        QObject::connect(player, &AudioPlayer::volumeChanged, player,
                         [reported = false]() mutable { reporting += !std::exchange(reported, true); });
        player->openVolNotify();
    }
    if (!waitUntil([&] { return reporting == kPlayers; }))
        std::_Exit(3);
    alarm(std::chrono::duration_cast<std::chrono::seconds>(kMostExitTime).count());
    if (endsApplication)
        qApp->~QCoreApplication();
    std::exit(0);
}

class NetworkPlayerExit : public testing::TestWithParam<Outage> {};

INSTANTIATE_TEST_SUITE_P(, NetworkPlayerExit, testing::Values(Outage::DuringTheOpen, Outage::WhilePlaying),
                         [](const auto& info) {
                             return info.param == Outage::DuringTheOpen ? "DuringTheOpen" : "WhilePlaying";
                         });

} // namespace

TEST_P(NetworkPlayerExit, EndsWithinSecondsAfterAnOutage)
{
    // A death test runs this body again in its child, up to the statement.
    std::optional<QTemporaryDir> directory;
    if (exitTimesPath().isEmpty())
        qputenv("ZAV_EXIT_TIMES", directory.emplace().filePath("times").toUtf8());

    std::random_device seeds;
    for (int exit = 0; exit < kExitsOfEachKind; ++exit) {
        const unsigned seed = seeds();
        QFile::remove(exitTimesPath());
        EXPECT_EXIT(exitAfterAnOutage(GetParam(), seed), testing::ExitedWithCode(0), "") << "seed " << seed;
        const auto endedMs = Clock::now().time_since_epoch() / 1ms;
        QFile times(exitTimesPath());
        if (times.open(QIODevice::ReadOnly))
            std::printf("an exit took %lld ms\n",
                        static_cast<long long>(endedMs - times.readAll().toLongLong()));
    }
    if (directory)
        qunsetenv("ZAV_EXIT_TIMES");
}

TEST(NetworkPlayerExitDeathTest, EndsWellWhilePlayersPlayByThemselves)
{
    const SoundServer server;
    for (int exit = 0; exit < 50; ++exit)
        EXPECT_EXIT(exitWhilePlaying(exit % 2), testing::ExitedWithCode(0), "") << "exit " << exit;
}

namespace {

/// Set in the hosts that `EndWithTheirStatusRightAfterAnOpen` starts.
constexpr const char* kHostEnv = "ZAV_EXIT_RIGHT_AFTER_OPEN";
/// The parent's sound server, since every process of the tests starts without one.
constexpr const char* kHostServerEnv = "ZAV_EXIT_RIGHT_AFTER_OPEN_SERVER";
constexpr int kHostStatus = 7;

/// A host that opens two voices that play by themselves and exits within 40 ms, still in their start.
[[noreturn]] void exitRightAfterAnOpen(unsigned seed)
{
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    for (int user = 1; user <= 2; ++user) {
        AudioPlayer* const player = CreateAudioPlayer(AUDIO_REMOTE_WEBCAM);
        player->setClassRoomID(1);
        player->setRemoteUserID(user);
        player->open_audio({});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(seed % 41));
    alarm(std::chrono::duration_cast<std::chrono::seconds>(kMostExitTime).count());
    std::exit(kHostStatus);
}

} // namespace

TEST(NetworkPlayerExitDeathTest, EndWithTheirStatusRightAfterAnOpen)
{
    if (const QByteArray seed = qgetenv(kHostEnv); !seed.isEmpty()) {
        qputenv("PULSE_SERVER", qgetenv(kHostServerEnv));
        exitRightAfterAnOpen(seed.toUInt());
    }

    constexpr int kExits = 60;
    constexpr int kAtOnce = 6; // As a busy machine would, the hosts get in each other's way.
    const SoundServer server;
    qputenv(kHostServerEnv, qgetenv("PULSE_SERVER"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString filter = "--gtest_filter=NetworkPlayerExitDeathTest.EndWithTheirStatusRightAfterAnOpen";
    std::random_device seeds;
    for (int first = 0; first < kExits; first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> hosts;
        for (int i = 0; i < kAtOnce; ++i) {
            auto& host = *hosts.emplace_back(std::make_unique<QProcess>());
            host.setProcessChannelMode(QProcess::ForwardedChannels);
            host.setStandardInputFile(QProcess::nullDevice());
            qputenv(kHostEnv, QByteArray::number(seeds()));
            host.start(self, {filter});
        }
        qunsetenv(kHostEnv);
        for (auto& host : hosts) {
            ASSERT_TRUE(host->waitForFinished(60'000));
            EXPECT_EQ(host->exitStatus(), QProcess::NormalExit) << "exit " << first;
            EXPECT_EQ(host->exitCode(), kHostStatus) << "exit " << first;
        }
    }
    qunsetenv(kHostServerEnv);
}
