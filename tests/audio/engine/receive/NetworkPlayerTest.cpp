/*
 * Plays voices through real AudioPlayer objects and a sound server of the test's own, and judges
 * them by recording the server's speakers. Packets of pure tones are fed in as if from a remote
 * participant, at once or at the pace of speech, and each 20 ms block of the recording is then
 * searched for the tone's frequency. Distinct tones mark what is old, what is live and whose voice
 * it is. Meanwhile the tests freeze, kill or restart the server, close players from their own
 * callbacks, or slow the host down. Some run for each kind of voice output, others for players
 * that play by themselves or through the manager.
 */
#include "support/VoiceTest.h"

#include "ZavMediaProtocol.h"

#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "support/WaitingHost.h"

#include <QApplication>
#include <QRegularExpression>

#include <random>
#include <set>

namespace {

constexpr int kRate = kWireSampleRate;

// Encodes a tone into one packet for each 20 ms, so 0.7 s give 35 packets. `firstCounter` lets a
// voice continue after counters already used, where starting at 1 again would look like a sender
// that has restarted.
std::vector<WirePacket> tonePackets(double hz, double seconds, uint64_t firstCounter = 1)
{
    return encodeForWire(tone(hz, kRate, seconds), firstCounter);
}

/// The number of 20 ms blocks in which the tone is heard.
int blocksOf(double hz, std::span<const int16_t> heard)
{
    // The tones used here make whole cycles in a 20 ms block (10 at 500 Hz, 16 at 800 Hz), so two
    // that sound together can still be told apart. A last block that is not full is left out, and
    // a block in which the tone merely begins or ends may miss the threshold, which is why callers
    // allow for a few.
    int blocks = 0;
    for (size_t at = 0; at + kWireBlockSamples <= heard.size(); at += kWireBlockSamples)
        blocks += amplitudeAt(heard.subspan(at, kWireBlockSamples), hz, kRate) > 5000;
    return blocks;
}

int blocksOf(double hz, const SoundProbe& probe)
{
    return blocksOf(hz, probe.heard());
}

/// Keeps the tone coming until half a second of it has been heard.
bool isHeard(int cid, int uid, double hz, const SoundProbe& probe, uint64_t firstCounter = 1)
{
    // The speaker lives only as long as this call, so the voice stops once 25 blocks (500 ms) were
    // heard or the wait gave up.
    const RemoteSpeaker speaker(cid, uid, tonePackets(hz, 20, firstCounter));
    return waitUntil([&] { return blocksOf(hz, probe) >= 25; });
}

/// A voice that says one thing until it is told to go over to the next, at the pace of speech and with
/// counters that go on.
class SwitchingSpeaker {
public:
    // Every voice is encoded before the first packet is due and uses the same counters, 1 to 2000
    // for 40 s. Taking packet `i` from another voice therefore changes the tone without a gap or a
    // jump in the counters.
    SwitchingSpeaker(int cid, int uid, std::vector<double> tones)
        : m_thread([=, this](const std::stop_token& stop) {
            std::vector<std::vector<WirePacket>> voices;
            for (const double hz : tones)
                voices.push_back(tonePackets(hz, 40));
            auto due = std::chrono::steady_clock::now();
            for (size_t i = 0; i < voices.front().size() && !stop.stop_requested(); ++i) {
                // The index is held to the last voice, so switching over more often than there are
                // tones changes nothing.
                feedWebcamAudio(cid, uid, voices[std::min<size_t>(m_tone, voices.size() - 1)][i]);
                // The due time advances by exactly 20 ms whatever the feeding took, so small
                // delays do not add up over the voice.
                std::this_thread::sleep_until(due += 20ms);
            }
        })
    {
    }

    void switchOver() { ++m_tone; }

private:
    // Declared before the thread, which reads it: it is ready before the thread starts and
    // outlives it, since the jthread's destructor stops and joins first. It is atomic because
    // `switchOver` is called from the test's thread.
    std::atomic<size_t> m_tone = 0;
    std::jthread m_thread;
};

struct Switch {
    int64_t liveMs; ///< From the switch until the new tone was heard.
    Samples heard;  ///< From soon after the switch.
};

/// Switches the voice over to `hz` and listens until it is heard.
std::optional<Switch> switchOver(SwitchingSpeaker& voice, double hz)
{
    const auto switched = std::chrono::steady_clock::now();
    voice.switchOver();
    // The probe starts only after the switch, so its sample 0 is later than the switch by the time
    // it took to start. That time is added below: 40 ms to start and a first live block at 100 ms
    // give 140 ms. The result is exact to one block.
    const SoundProbe speaker("speaker.monitor", kRate);
    const auto listening = std::chrono::steady_clock::now();
    if (!waitUntil([&] { return blocksOf(hz, speaker) >= 25; }))
        return std::nullopt;

    Samples heard = speaker.heard();
    // This search needs no check for the end, because at least 25 blocks on the same 20 ms grid
    // have just passed the same threshold.
    size_t firstLive = 0;
    while (amplitudeAt(std::span(heard).subspan(firstLive, kWireBlockSamples), hz, kRate) <= 5000)
        firstLive += kWireBlockSamples;
    return Switch{(listening - switched) / 1ms + static_cast<int64_t>(firstLive * 1000 / kRate),
                  std::move(heard)};
}

class EachOutput : public VoiceTest, public testing::WithParamInterface<VoiceOutput> {
protected:
    // The VoiceTest base is built by now, so the output under test starts on top of its set-up.
    EachOutput() { GetParam().start(); }
};

INSTANTIATE_TEST_SUITE_P(NetworkPlayer, EachOutput, eachVoiceOutput(), nameOf);

TEST_P(EachOutput, PlaysEveryPacketAndFollowsTheDefaultSpeaker)
{
    const SoundProbe speaker("speaker.monitor", kRate);
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    float loudest = 0;
    // With the player as context the slot runs in the player's own thread, so the plain float is
    // written while this thread handles events.
    QObject::connect(player.get(), &AudioPlayer::volumeChanged, player.get(),
                     [&](float level) { loudest = std::max(loudest, level); });
    player->openVolNotify();

    for (const WirePacket& packet : tonePackets(500, 0.7))
        feedWebcamAudio(kClassRoom, kRemoteUser, packet);
    // 35 packets were fed; the four blocks of allowance are for the edges of the tone and of the
    // blocks.
    EXPECT_TRUE(waitUntil([&] { return blocksOf(500, speaker) >= 31; })) << blocksOf(500, speaker);
    EXPECT_NEAR(loudest, 0.7, 0.05);

    const SoundProbe room("room.monitor", kRate);
    server.pactl({"set-default-sink", "room"});
    // Goes on at counter 36, right after the 35 packets already played, so the player has to
    // follow the new default sink within the same stream.
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 800, room, 36));
}

TEST_P(EachOutput, MayBeClosedFromItsOwnLevelSignal)
{
    // Taken out of its smart pointer because the test deletes it by hand, after the slot has
    // closed it.
    AudioPlayer* const player = open(AUDIO_REMOTE_SCREEN).release();
    std::atomic<bool> closed = false;
    // Without a context object the slot is called directly in the thread that emits the signal, so
    // the player is closed from inside its own report. That is also why `closed` is atomic.
    QObject::connect(player, &AudioPlayer::volumeChanged, [&, player] {
        player->close_audio();
        closed = true;
    });
    player->openVolNotify();
    EXPECT_TRUE(waitUntil([&] { return closed.load(); }));
    DeleleAudioPlayer(player);
}

TEST_P(EachOutput, ClosesWhateverHasHappenedToTheServerAndTheSettings)
{
    auto player = open(AUDIO_REMOTE_WEBCAM);
    server.freeze();
    // A frozen server answers nothing, so opening, closing and the deletion below must all finish
    // without waiting for a reply from it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(player->close_audio(), 0);
        EXPECT_EQ(player->open_audio({}), 0);
    }
    player.reset();
    server.thaw();

    player = open(AUDIO_REMOTE_WEBCAM);
    // The player was opened under other conditions than it is closed under: the manager's playing
    // has stopped, the setting has changed and the server is gone. Closing must depend on how it
    // was opened.
    manager().stopPlayerAudio();
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    server.kill();
    EXPECT_EQ(player->close_audio(), 0);
}

TEST_P(EachOutput, IsHeardAgainOnceTheSoundServerIsBackAndTellsOfTheOutageOnce)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    {
        // The probe records from the server that is about to be killed, so it is confined to this
        // block and a new one is made after the restart.
        const SoundProbe speaker("speaker.monitor", kRate);
        ASSERT_TRUE(isHeard(kClassRoom, kRemoteUser, 500, speaker));
    }

    // Begins only once the voice has been heard, so that errors from the start are not counted
    // with those of the outage.
    const LogCapture log;
    server.kill();
    runEventsFor(2s);
    server.start();
    const SoundProbe speaker("speaker.monitor", kRate);
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 800, speaker, 1000));
    const QRegularExpression outputError("^(Open|IO|Underrun|Fatal)Error$");
    EXPECT_LE(log.lines().filter(outputError).size(), 1) << log.lines().join('\n').toStdString();
}

TEST_P(EachOutput, PlaysTheLiveVoiceSoonAfterAnOutageAndLittleOfWhatWasSaidMeanwhile)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    SwitchingSpeaker voice(kClassRoom, kRemoteUser, {500, 800});
    {
        const SoundProbe speaker("speaker.monitor", kRate);
        ASSERT_TRUE(waitUntil([&] { return blocksOf(500, speaker) >= 25; }));
    }

    server.kill();
    runEventsFor(2s);
    server.start();
    const auto live = switchOver(voice, 800);
    ASSERT_TRUE(live);
    // Each block stands for 20 ms, so the limit of 600 ms below allows 30 blocks of the old tone.
    const int staleMs = blocksOf(500, live->heard) * kWireBlockSamples * 1000 / kRate;
    std::printf("after the outage: the live voice at %lld ms, %d ms of what was said meanwhile\n",
                static_cast<long long>(live->liveMs), staleMs);
    // No more than what the queue holds back while it plays.
    EXPECT_LE(staleMs, 600);
}

TEST_P(EachOutput, IsLiveSoonAfterTheSoundServerStoodStillAndStaysSo)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    SwitchingSpeaker voice(kClassRoom, kRemoteUser, {500, 800, 1200, 1600});
    {
        const SoundProbe speaker("speaker.monitor", kRate);
        ASSERT_TRUE(waitUntil([&] { return blocksOf(500, speaker) >= 50; }));
    }
    // Measures the ordinary delay on this machine first, as the yardstick for the last switch:
    // with 400 ms here, up to 550 ms is accepted 3 s after the freeze.
    const auto before = switchOver(voice, 800);
    ASSERT_TRUE(before);

    server.freeze();
    runEventsFor(5s);
    server.thaw();
    const auto live = switchOver(voice, 1200);
    ASSERT_TRUE(live);
    runEventsFor(3s);
    const auto after = switchOver(voice, 1600);
    ASSERT_TRUE(after);
    std::printf("a switch heard after %lld ms before the freeze, %lld ms right after it, %lld ms 3 s later\n",
                static_cast<long long>(before->liveMs), static_cast<long long>(live->liveMs),
                static_cast<long long>(after->liveMs));
    EXPECT_LE(live->liveMs, 1500);
    EXPECT_LE(after->liveMs, before->liveMs + 150) << "a delay that lasts";
}

TEST_P(EachOutput, MayBeClosedFromItsOwnRetransmissionRequest)
{
    static std::atomic<AudioPlayer*> toClose = nullptr;
    static std::atomic<bool> closed;
    // The callback captures nothing, so what it needs is static and outlives a single run of the
    // test. It has to be reset for each output.
    closed = false;
    ZavMediaProtocol::setRetransWebcamAudioCallback([](uint64_t, uint64_t, std::vector<unsigned>&) {
        // The exchange hands the player to the first request alone, so later requests cannot close
        // it again once it has been reopened.
        if (AudioPlayer* const player = toClose.exchange(nullptr))
            closed = player->close_audio() == 0;
        return true;
    });

    const auto player = open(AUDIO_REMOTE_WEBCAM);
    toClose = player.get();
    for (const WirePacket& packet : tonePackets(500, 1)) {
        const unsigned number = frameCounterOf(packet);
        // Leaving out one packet in the middle makes the gap that the player asks about. The
        // number passed along is the counter plus 1000, so the two numberings differ.
        if (number != 30)
            ZavMediaProtocol::feedWebcamAudio(kClassRoom, kRemoteUser, 1000 + number,
                                              reinterpret_cast<const char*>(packet.data()), packet.size());
    }
    EXPECT_TRUE(waitUntil([] { return closed.load(); }));
    runEventsFor(200ms);
    EXPECT_EQ(player->close_audio(), 0);
    const SoundProbe speaker("speaker.monitor", kRate);
    EXPECT_EQ(player->open_audio({}), 0);
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 800, speaker, 1000));
}

TEST_P(EachOutput, ClosesWhileItsRetransmissionRequestWaitsForTheHostsThread)
{
    ZavMediaProtocol::setRetransWebcamAudioCallback([](uint64_t, uint64_t, std::vector<unsigned>&) {
        WaitingHost::inCall();
        return true;
    });
    auto player = open(AUDIO_REMOTE_WEBCAM);
    QObject::connect(player.get(), &AudioPlayer::volumeChanged, [](float) {});
    player->openVolNotify();
    std::vector<WirePacket> packets = tonePackets(500, 20);
    // Drops every tenth packet, so that new gaps, and with them new requests, keep coming while
    // the voice speaks.
    std::erase_if(packets, [](const WirePacket& packet) { return frameCounterOf(packet) % 10 == 0; });
    const RemoteSpeaker speaker(kClassRoom, kRemoteUser, std::move(packets));

    WaitingHost::arm();
    WaitingHost::closeWhileACallWaits([&] { EXPECT_EQ(player->close_audio(), 0); });
    // Before the request has come back, whose answer and whose level are then dropped.
    player.reset();
    // The request must have come back before the callback is taken away and the test ends.
    EXPECT_TRUE(waitUntil([] { return !WaitingHost::isWaiting(); }));
    ZavMediaProtocol::setRetransWebcamAudioCallback(nullptr);
}

TEST_P(EachOutput, MayBeDeletedWhileItsLevelSlotWaitsForTheHostsThread)
{
    AudioPlayerPtr<> player = open(AUDIO_REMOTE_WEBCAM);
    // Connected without a context object, so the slot blocks the thread that emits the level, not
    // the test's thread, which deletes the player meanwhile.
    QObject::connect(player.get(), &AudioPlayer::volumeChanged, [](float) { WaitingHost::inCall(); });
    player->openVolNotify();
    WaitingHost::arm();
    WaitingHost::closeWhileACallWaits([&] { player.reset(); });
    EXPECT_TRUE(waitUntil([] { return !WaitingHost::isWaiting(); }));
    // The slot's thread has deleted the player by now, and plays on for the other voices.
    runEventsFor(200ms);
}

class NetworkPlayerByItself : public VoiceTest {
protected:
    // With this setting at 0 the remote players use their own sound output. It is set before any
    // of them is opened.
    NetworkPlayerByItself() { setHostSetting("ZAVCamera/AEC_ENABLED", "0"); }
};

TEST_F(NetworkPlayerByItself, IsHeardAgainAfterAnOutageWhenThePlayerThatCameFirstHasGone)
{
    // Its thread was the first to use Qt's sound output, and ended with it.
    open(AUDIO_REMOTE_SCREEN).reset();
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    server.kill();
    runEventsFor(2s);
    server.start();
    const SoundProbe speaker("speaker.monitor", kRate);
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 800, speaker, 1000));
}

/// Qt's sound system tries only once to connect again, 3 s after its server went away.
class AfterALongOutage : public NetworkPlayerByItself, public testing::WithParamInterface<int> {};

// 3 s lies at the moment of that one attempt; 6 s and 10 s lie well past it, when the player can
// no longer count on it.
INSTANTIATE_TEST_SUITE_P(NetworkPlayerByItself, AfterALongOutage, testing::Values(3, 6, 10),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

TEST_P(AfterALongOutage, ThePlayerIsHeardSoonAndSoIsOneOpenedAfterIt)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    server.kill();
    runEventsFor(std::chrono::seconds(GetParam()));
    server.start();
    const auto returned = std::chrono::steady_clock::now();
    const SoundProbe speaker("speaker.monitor", kRate);
    const RemoteSpeaker voice(kClassRoom, kRemoteUser, tonePackets(500, 20, 1000));
    auto later = create(AUDIO_REMOTE_WEBCAM);
    later->setRemoteUserID(kRemoteUser + 1);
    ASSERT_EQ(later->open_audio({}), 0);
    const RemoteSpeaker laterVoice(kClassRoom, kRemoteUser + 1, tonePackets(800, 20));
    // The 4 s run from the server's return, so what the set-up took is deducted: if it took 700
    // ms, 3300 ms are left to wait.
    const auto deadline = std::chrono::duration_cast<std::chrono::milliseconds>(
        returned + 4s - std::chrono::steady_clock::now());
    EXPECT_TRUE(
        waitUntil([&] { return blocksOf(500, speaker) >= 5 && blocksOf(800, speaker) >= 5; }, deadline))
        << blocksOf(500, speaker) << ' ' << blocksOf(800, speaker);
    std::printf("after %d s without a server, both heard %lld ms after it returned\n", GetParam(),
                static_cast<long long>((std::chrono::steady_clock::now() - returned) / 1ms));
}

/// A voice that loses one packet in ten on the way, at the pace of speech.
class LossySpeaker {
public:
    LossySpeaker(int cid, int uid, std::vector<WirePacket> packets)
        : m_thread([=, packets = std::move(packets)](const std::stop_token& stop) {
            auto due = std::chrono::steady_clock::now();
            for (size_t i = 0; i < packets.size() && !stop.stop_requested(); ++i) {
                // Skips indices 9, 19 and so on but still waits out their 20 ms, as a real loss
                // would leave a hole and not shorten the speech.
                if (i % 10 != 9)
                    feedWebcamAudio(cid, uid, packets[i]);
                std::this_thread::sleep_until(due += 20ms);
            }
        })
    {
    }

private:
    std::jthread m_thread;
};

/// How a host is slow for some players: in its resend requests, or in its level slot.
struct SlowHost {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int slowPlayers;
    int retransMs;
    int levelSlotMs;
};

class BesideSlowPlayers : public NetworkPlayerByItself, public testing::WithParamInterface<SlowHost> {
protected:
    static constexpr int kHealthyUser = kRemoteUser;
    // Static because the callback captures nothing and cannot reach the fixture.
    static inline std::atomic<int> s_retransMs = 0;

    BesideSlowPlayers()
    {
        s_retransMs = GetParam().retransMs;
        ZavMediaProtocol::setRetransWebcamAudioCallback([](uint64_t, uint64_t uid, std::vector<unsigned>&) {
            if (uid != kHealthyUser)
                std::this_thread::sleep_for(std::chrono::milliseconds(s_retransMs.load()));
            return true;
        });
    }
    // The callback stays set after the test, so the time is put back to 0 and later requests no
    // longer sleep.
    ~BesideSlowPlayers() override { s_retransMs = 0; }
};

// Made in turn by one thread, eight requests of 40 ms would hold it for 320 ms, longer than the
// single one of 200 ms. That is how many small delays can hurt a voice that shares the thread.
INSTANTIATE_TEST_SUITE_P(NetworkPlayerByItself, BesideSlowPlayers,
                         testing::Values(SlowHost{"ResendRequestOf200ms", 1, 200, 0},
                                         SlowHost{"LevelSlotOf300ms", 1, 0, 300},
                                         SlowHost{"EightResendRequestsOf20ms", 8, 20, 0},
                                         SlowHost{"EightResendRequestsOf40ms", 8, 40, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_P(BesideSlowPlayers, DoNotCutAHealthyVoice)
{
    const SoundProbe speaker("speaker.monitor", kRate);
    std::vector<AudioPlayerPtr<>> slowPlayers;
    for (int i = 0; i < GetParam().slowPlayers; ++i) {
        auto& player = slowPlayers.emplace_back(create(AUDIO_REMOTE_WEBCAM));
        player->setRemoteUserID(kHealthyUser + 1 + i);
        ASSERT_EQ(player->open_audio({}), 0);
        if (const int slotMs = GetParam().levelSlotMs) {
            // No context object again: the sleep happens in the thread that reports the level,
            // where it could hold up other voices.
            QObject::connect(player.get(), &AudioPlayer::volumeChanged,
                             [slotMs] { std::this_thread::sleep_for(std::chrono::milliseconds(slotMs)); });
            player->openVolNotify();
        }
    }
    const auto healthy = open(AUDIO_REMOTE_WEBCAM);
    std::vector<std::unique_ptr<LossySpeaker>> lossyVoices;
    for (int i = 0; i < GetParam().slowPlayers; ++i)
        lossyVoices.push_back(std::make_unique<LossySpeaker>(kClassRoom, kHealthyUser + 1 + i,
                                                             encodeForWire(tone(800, kRate, 20, 2000))));
    const RemoteSpeaker voice(kClassRoom, kHealthyUser, tonePackets(500, 20));
    // Waits for a full second of the healthy voice, so that its start is not counted as silence.
    ASSERT_TRUE(waitUntil([&] { return blocksOf(500, speaker) >= 50; }));

    const size_t from = speaker.heard().size();
    runEventsFor(6s);
    const Samples heard = speaker.heard(from);
    const int blocks = static_cast<int>(heard.size() / kWireBlockSamples);
    // 6 s make about 300 blocks, and anything in which the 500 Hz tone is missing counts as
    // silent, even if the slow players' 800 Hz is there. The limit of 5 is 100 ms in all.
    const int silent = blocks - blocksOf(500, heard);
    std::printf("the healthy voice: %d silent blocks of %d\n", silent, blocks);
    EXPECT_LE(silent, 5) << "of " << blocks;
}

/// Whether a remote player that plays by itself under the application object of the moment reports its level
/// about ten times a second and has a stream on the server.
bool playsUnderTheApplication(const SoundServer& server)
{
    const AudioPlayerPtr<> player(CreateAudioPlayer(AUDIO_REMOTE_WEBCAM));
    player->setClassRoomID(1);
    player->setRemoteUserID(2);
    if (player->open_audio({}) != 0)
        return false;
    int reports = 0;
    QObject::connect(player.get(), &AudioPlayer::volumeChanged, player.get(), [&] { ++reports; });
    player->openVolNotify();
    runEventsFor(2s);
    const QString streams = server.pactl({"list", "short", "sink-inputs"});
    std::printf("%d level reports in 2 s, streams:\n%s\n", reports, qPrintable(streams));
    // One line of output without a line break means exactly one stream. Ten reports are half of
    // the twenty or so expected in 2 s.
    return reports >= 10 && streams.count('\n') == 0 && !streams.isEmpty();
}

/// As a host does that ends its application object and makes another.
[[noreturn]] void playUnderTwoApplicationObjects(const SoundServer& server)
{
    if (!playsUnderTheApplication(server))
        std::_Exit(2);
    // QApplication keeps a reference to `argc` and uses the argument strings for as long as it
    // exists, so they are static.
    static int argc = 1;
    static char name[] = "host";
    static char* argv[] = {name, nullptr};
    // Only the destructor is called and the memory is not freed, as the object may live on the
    // stack of main. The first player has been deleted by then, when its function returned.
    qApp->~QCoreApplication();
    new QApplication(argc, argv);
    // The exit status tells which half failed: 2 under the first application object, 1 under the
    // second.
    std::exit(playsUnderTheApplication(server) ? 0 : 1);
}

TEST(NetworkPlayerDeathTest, PlaysByItselfUnderASecondApplicationObject)
{
    const SoundServer server;
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    // Runs in a child process, so the application object of the test program itself is left alone.
    EXPECT_EXIT(playUnderTwoApplicationObjects(server), testing::ExitedWithCode(0), "");
}

class NetworkPlayer : public VoiceTest {
protected:
    NetworkPlayer() { manager().startPlayerAudio(); }

    // Members are built before the constructor's body runs, so the recording begins before the
    // manager starts to play.
    const SoundProbe speaker{"speaker.monitor", kRate};
};

TEST_F(NetworkPlayer, BridgesLostPacketsAndAsksForThem)
{
    static std::mutex mutex;
    static std::set<std::tuple<uint64_t, uint64_t, unsigned>> asked;
    ZavMediaProtocol::setRetransScreenAudioCallback(
        [](uint64_t cid, uint64_t uid, std::vector<unsigned>& numbers) {
            const std::lock_guard lock(mutex);
            for (const unsigned number : numbers)
                asked.emplace(cid, uid, number);
            return true;
        });

    // The player gets the id in 32 bits and the packets carry it in 64. 0xFFFFFFF7 read as a
    // signed number is -9, which widens to 0xFFFFFFFFFFFFFFF7, so both must lead to the same
    // player and the requests must name the wide form.
    constexpr uint64_t kNegativeUser = -9;
    const auto player = create(AUDIO_REMOTE_SCREEN);
    player->setRemoteUserID(0xFFFFFFF7);
    ASSERT_EQ(player->open_audio({}), 0);

    // Playing must not begin before the gaps are there.
    manager().stopPlayerAudio();
    for (const WirePacket& packet : tonePackets(500, 0.7)) {
        const unsigned number = frameCounterOf(packet);
        // Leaves out one single packet and one pair: 0.7 s make 35 packets, of which 32 are fed.
        if (number != 15 && number != 25 && number != 26)
            ZavMediaProtocol::feedScreenAudio(kClassRoom, kNegativeUser, 1000 + number,
                                              reinterpret_cast<const char*>(packet.data()), packet.size());
    }
    manager().startPlayerAudio();

    // More than the 32 frames that were fed.
    const auto audibleSamples = [&] {
        const Samples heard = speaker.heard();
        size_t count = 0;
        // Counts in steps of 32 samples rather than whole blocks, so that bridged sound that fades
        // away within a block still counts for the part that can be heard.
        for (size_t at = 0; at + 32 <= heard.size(); at += 32)
            count += rms(std::span(heard).subspan(at, 32)) > 300 ? 32 : 0;
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return audibleSamples() > 33 * kWireBlockSamples; })) << audibleSamples();

    const std::lock_guard lock(mutex);
    const auto request = [&](unsigned number) {
        return testing::FieldsAre(kClassRoom, kNegativeUser, number);
    };
    // The requests use the numbers passed in with the packets (1000 + 15), not the counters inside
    // them. The set sorts them and merges repeated requests.
    EXPECT_THAT(asked, testing::ElementsAre(request(1015), request(1025), request(1026)));
}

TEST_F(NetworkPlayer, CatchesUpWithABacklog)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    Samples sound = tone(500, kRate, 10);
    const Samples end = tone(800, kRate, 10);
    sound.insert(sound.end(), end.begin(), end.end());
    for (const WirePacket& packet : encodeForWire(sound))
        feedWebcamAudio(kClassRoom, kRemoteUser, packet);

    ASSERT_TRUE(waitUntil([&] { return blocksOf(800, speaker) > 3; }));
    // Being current means skipping: all 20 s come at once, and less than half of the first 10 s
    // may be played before the second tone is reached.
    EXPECT_LT(blocksOf(500, speaker), 250) << "of the 500 that were queued";
}

TEST_F(NetworkPlayer, IsCurrentSoonAfterABurstLongerThanItsQueueAtALongDelay)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    const LogCapture log;
    manager().setAudioPlayerDelay(1500);
    // 1500 ms / 20 ms = 75 packets. The delay is applied some time after the call, so the burst
    // waits until the log shows it in force.
    ASSERT_TRUE(waitUntil([&] { return log.contains("set delay play pkt count is 75"); }));

    // 30 s held up on the way, and then the voice as it speaks.
    for (const WirePacket& packet : tonePackets(500, 30))
        feedWebcamAudio(kClassRoom, kRemoteUser, packet);
    // The burst used counters 1 to 1500, so the live voice continues at 1501.
    const RemoteSpeaker voice(kClassRoom, kRemoteUser, tonePackets(800, 20, 1501));
    ASSERT_TRUE(waitUntil([&] { return blocksOf(800, speaker) > 3; }));
    EXPECT_LT(blocksOf(500, speaker), 250) << "heard of the 1500 that came at once";
}

TEST_F(NetworkPlayer, GoesOnPlayingWhenARelayReplaysWhatItHasPlayed)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    const std::vector<WirePacket> packets = tonePackets(500, 20);
    const auto start = std::chrono::steady_clock::now();
    const RemoteSpeaker voice(kClassRoom, kRemoteUser, packets);
    const auto sent = [&] { return static_cast<size_t>((std::chrono::steady_clock::now() - start) / 20ms); };
    ASSERT_TRUE(waitUntil([&] { return sent() > 320 && blocksOf(500, speaker) > 50; }));

    // Twice what was played more than a second ago, all at once: 280 packets late, within 5 s.
    const LogCapture log;
    const size_t now = sent();
    for (int replay = 0; replay < 2; ++replay) {
        // With more than 320 packets sent, `now - 200` cannot fall below zero. The range covers
        // what was sent between 4 s and 1.2 s ago, 140 packets each time.
        for (size_t i = now - 200; i < now - 60; ++i)
            feedWebcamAudio(kClassRoom, kRemoteUser, packets[i]);
    }
    const size_t from = speaker.heard().size();
    runEventsFor(1s);
    // Late packets in this number must not pass for a sender that has started again, or the player
    // would go back to them.
    EXPECT_FALSE(log.contains("this case should not be seen"));
    EXPECT_GE(blocksOf(500, speaker.heard(from)), 45) << "of the 50 in the second after";
}

TEST_F(NetworkPlayer, TakesUpASenderThatStartsAgainEarlyAsSoonAsOneThatStartsAgainLate)
{
    // Its counters and the host's numbers both begin again at 1, as when the participant joins once more.
    const auto heardAfterStartingAgain = [&](int uid, double seconds, double before, double after) {
        auto player = create(AUDIO_REMOTE_WEBCAM);
        player->setRemoteUserID(uid);
        EXPECT_EQ(player->open_audio({}), 0);
        std::optional<RemoteSpeaker> voice(std::in_place, kClassRoom, uid, tonePackets(before, seconds));
        EXPECT_TRUE(waitUntil([&] { return voice->hasEnded(); }));
        // Taken before the new packets are encoded, so that time is part of the result. It is the
        // same work in both runs and cancels out in the comparison.
        const auto startedAgain = std::chrono::steady_clock::now();
        voice.emplace(kClassRoom, uid, tonePackets(after, 10));
        const SoundProbe probe("speaker.monitor", kRate);
        const auto listening = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitUntil([&] { return blocksOf(after, probe) >= 5; }));
        const Samples heard = probe.heard();
        size_t first = 0;
        // Needs the check for the end, unlike the search in `switchOver`: the expectation above
        // does not stop the test when the tone was never heard.
        while (first + kWireBlockSamples < heard.size() &&
               amplitudeAt(std::span(heard).subspan(first, kWireBlockSamples), after, kRate) <= 5000)
            first += kWireBlockSamples;
        return (listening - startedAgain) / 1ms + static_cast<int64_t>(first * 1000 / kRate);
    };
    const int64_t earlyMs = heardAfterStartingAgain(kRemoteUser, 3, 500, 800);
    // Another user id and other tones, so nothing left of the first run can be mistaken for the
    // second.
    const int64_t lateMs = heardAfterStartingAgain(kRemoteUser + 1, 8, 1200, 1600);
    std::printf("heard %lld ms after it started again 3 s in, %lld ms after 8 s\n",
                static_cast<long long>(earlyMs), static_cast<long long>(lateMs));
    EXPECT_LE(earlyMs, lateMs + 300);
}

TEST_F(NetworkPlayer, LosesNoStartOfAVoiceAndLittleElseWhenTheSpeakerStandsStillForAMoment)
{
    // As on a busy machine, where the sound server keeps its speaker waiting: twice, as the voice begins and
    // 3 s into it.
    constexpr auto kStandsStill = 600ms;
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    const auto standStill = [&] {
        server.freeze();
        std::this_thread::sleep_for(kStandsStill);
        server.thaw();
    };
    {
        const RemoteSpeaker voice(kClassRoom, kRemoteUser, tonePackets(500, 6));
        standStill();
        runEventsFor(3s);
        standStill();
        EXPECT_TRUE(waitUntil([&] { return voice.hasEnded(); }));
    }
    // Gives the sound still held back after the last packet time to be played before the recording
    // is judged.
    runEventsFor(1500ms);

    const Samples heard = speaker.heard();
    size_t first = 0;
    while (first + kWireBlockSamples < heard.size() &&
           amplitudeAt(std::span(heard).subspan(first, kWireBlockSamples), 500, kRate) <= 5000)
        first += kWireBlockSamples;
    const int ofTheStart = blocksOf(500, std::span(heard).subspan(first).first(
                                             std::min<size_t>(25 * kWireBlockSamples, heard.size() - first)));
    const int ofAll = blocksOf(500, speaker);
    std::printf("heard %d ms of the first 500 ms and %d ms of 6 s\n", ofTheStart * 20, ofAll * 20);
    EXPECT_GE(ofTheStart, 24);
    // No more than what fell due past a moment's grace, each time.
    EXPECT_GE(ofAll, 300 - 2 * (kStandsStill - 200ms) / 20ms - 3);
}

TEST_F(NetworkPlayer, AGoodStreamIsHeardAfterGarbage)
{
    const auto player = open(AUDIO_REMOTE_WEBCAM);
    // A fixed seed, so each run feeds the same 5000 packets, from empty ones up to 299 bytes.
    std::mt19937 random(1);
    for (int i = 0; i < 5000; ++i) {
        std::vector<char> garbage(random() % 300);
        // Passed by reference, because a copy of the generator would leave `random` where it was
        // and the following numbers would repeat the bytes.
        std::ranges::generate(garbage, std::ref(random));
        ZavMediaProtocol::feedWebcamAudio(kClassRoom, kRemoteUser, random(), garbage.data(), garbage.size());
    }
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 3000, speaker));
}

TEST_F(NetworkPlayer, OpensOnlyWithIdsAndLeavesUnderThoseItCameWith)
{
    AudioPlayerPtr<> player(CreateAudioPlayer(AUDIO_REMOTE_WEBCAM));
    EXPECT_EQ(player->open_audio({}), -1);
    player = open(AUDIO_REMOTE_WEBCAM);
    // An open player refuses to be opened a second time and goes on playing, as the tone below
    // shows.
    EXPECT_EQ(player->open_audio({}), -1);

    // Changing the id and the type of an open player must not move it: it is still heard under the
    // old user, and the change shows only at the next `open_audio`, which fails.
    player->setRemoteUserID(kRemoteUser + 1);
    player->set_player_type(AUDIO_PCM);
    EXPECT_TRUE(isHeard(kClassRoom, kRemoteUser, 500, speaker));
    EXPECT_EQ(player->close_audio(), 0);
    EXPECT_EQ(player->open_audio({}), -1);

    player.reset();
    const LogCapture log;
    feedWebcamAudio(kClassRoom, kRemoteUser, tonePackets(500, 0.02).front());
    // The packet goes to the user id the player was opened with, so it would still find a player
    // if closing had used the changed id.
    EXPECT_TRUE(log.contains("not found, UID "));
}

TEST_F(NetworkPlayer, TheHostsDelayAppliesToWebcamAudioOnly)
{
    const auto webcam = open(AUDIO_REMOTE_WEBCAM);
    const auto screen = open(AUDIO_REMOTE_SCREEN);
    const LogCapture log;
    manager().setAudioPlayerDelay(1000);
    ASSERT_TRUE(
        waitUntil([&] { return log.contains("set delay play pkt count is 50 current queue size is "); }));
    manager().stopPlayerAudio();
    // 1000 ms / 20 ms = 50 packets. Both players are open, so a single line means that the screen
    // player did not take the delay.
    EXPECT_EQ(log.count("set delay play pkt count is"), 1);
}

// Uses no fixture and starts no sound server. Opening still returns 0, since the missing speaker
// shows only later, in the log.
TEST(NetworkAudioPlayout, ClosesWhenThereIsNoSpeakerAtAll)
{
    setHostSetting("ZAVCamera/AEC_ENABLED", "0");
    const LogCapture log;
    const AudioPlayerPtr<> player(CreateAudioPlayer(AUDIO_REMOTE_WEBCAM));
    player->setClassRoomID(1);
    player->setRemoteUserID(2);
    ASSERT_EQ(player->open_audio({}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("neraestFormat still not supported"); }));
    EXPECT_EQ(player->close_audio(), 0);
    // The player object still exists here, so it is closing that must let go of the reader. The
    // wait allows for this happening after `close_audio` has returned.
    EXPECT_TRUE(waitUntil([&] { return log.contains("NetworkAudioReader::~NetworkAudioReader()"); }));
}

} // namespace
