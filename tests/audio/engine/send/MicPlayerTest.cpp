/*
 * Plays sound into the devices of a test's sound server and checks what the capturing players
 * send, signal and return while devices vanish, the server freezes or dies, or a host closes and
 * deletes them at awkward moments. The packets sent are decoded back to samples and compared with
 * what was played. Slots connected without a context object run on the emitting thread, often the
 * capture thread, so many of them talk to the test through atomics. The death tests run a whole
 * host in a child process and tell outcomes apart by exit code and log text.
 */
#include "support/VoiceTest.h"

#include "ZavMediaProtocol.h"
#include "audio/devices/SoundFormat.h"

#include "support/HostSettings.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "support/WaitingHost.h"

#include <QThread>

#include <cmath>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kRate = kWireSampleRate;
const char* const kSentence = "Please open your books on page seven, and read the first line aloud.";

// A tail shorter than a block is dropped, so two and a half blocks give two values.
std::vector<double> loudnessByBlock(std::span<const int16_t> sound)
{
    std::vector<double> blocks;
    for (; sound.size() >= kWireBlockSamples; sound = sound.subspan(kWireBlockSamples))
        blocks.push_back(rms(sound.first(kWireBlockSamples)));
    return blocks;
}

/// How alike two sounds rise and fall where they match best, up to 1.0.
/// The codec keeps that, though not the waveform.
double likeness(const Samples& said, const Samples& heard)
{
    std::vector<double> a = loudnessByBlock(said);
    // Without its mean, `a` sums to zero: a constant loudness in the heard sound then adds nothing
    // to the products below, and the window's own mean need not be subtracted there.
    const double mean = std::reduce(a.begin(), a.end()) / a.size();
    for (double& value : a)
        value -= mean;
    std::vector<double> b = loudnessByBlock(heard);
    // Padding on both sides lets the windows start before the heard sound and run past its end, so
    // a partly captured sentence still finds its best place. If nothing was heard, the windows
    // hold zeros alone and the result is 0.
    b.insert(b.begin(), a.size(), 0);
    b.insert(b.end(), a.size(), 0);

    double best = 0;
    for (auto at = b.begin(); at + a.size() != b.end(); ++at) {
        const auto end = at + a.size();
        // The sum of squared deviations from the window's own mean: for loudness 1, 2, 3 it is 14
        // - 36 / 3 = 2.
        const double spread =
            std::inner_product(at, end, at, 1.0) - std::pow(std::reduce(at, end), 2) / a.size();
        // A window of zeros divides 0 by 0. std::max keeps `best` then, as its comparison with NaN
        // is false; with the arguments swapped the NaN would win.
        best = std::max(best, std::inner_product(at, end, a.begin(), 0.0) / std::sqrt(spread));
    }
    return best / std::sqrt(std::inner_product(a.begin(), a.end(), a.begin(), 0.0));
}

/// What a listener hears of the microphone's packets from `first` on, with the pauses between them.
Samples heardFrom(size_t first)
{
    const auto packets = sentWebcamAudio().packets;
    // Decoded from the very first packet, not from `first`, so that packet i lies at i blocks in
    // the result.
    const Samples decoded = decodeFromWire(packets);
    Samples sound;
    for (size_t i = first; i < packets.size(); ++i) {
        // Resizing to the counter's distance from the first packet fills a pause with zeros. With
        // counters 7, 8 and 11 the third packet is put at block 4, after silent blocks 2 and 3.
        sound.resize((frameCounterOf(packets[i]) - frameCounterOf(packets[first])) * kWireBlockSamples);
        std::copy_n(&decoded[i * kWireBlockSamples], kWireBlockSamples, std::back_inserter(sound));
    }
    return sound;
}

// The mean square times the length is the sum of the squares, so silence around or between the
// words leaves it unchanged, unlike the rms.
double energy(const Samples& sound)
{
    return std::pow(rms(sound), 2) * sound.size();
}

// Counts webcam audio, where the microphone's packets go; desktop sound is collected apart, by
// sentScreenAudio().
size_t packetsSent()
{
    return sentWebcamAudio().packets.size();
}

/// Speaks into the room, and returns what was sent meanwhile.
Samples sayInRoom(const Samples& words)
{
    const size_t first = packetsSent();
    const SoundPlayback voice("room", words, kRate);
    EXPECT_TRUE(waitUntil([&] { return voice.hasEnded(); }));
    // When the playback ends, sound may still be on its way through the capture. The loop goes on
    // until the count has stood still for 500 ms; SIZE_MAX makes it run at least once.
    for (size_t seen = SIZE_MAX; seen != packetsSent();) {
        seen = packetsSent();
        runEventsFor(500ms);
    }
    return heardFrom(first);
}

/// A machine that stalls tears holes into the sound, but not at every attempt.
testing::AssertionResult getsThrough(const Samples& words)
{
    testing::AssertionResult failure = testing::AssertionFailure();
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Samples heard = sayInRoom(words);
        const double alike = likeness(words, heard);
        const double energyRatio = energy(heard) / energy(words);
        // Both limits are needed: likeness ignores the overall level, so a faint remnant could
        // score well, and energy alone would accept noise.
        if (alike > 0.7 && energyRatio > 0.1)
            return testing::AssertionSuccess();
        failure << "likeness " << alike << " at " << energyRatio << " of the energy; ";
    }
    return failure;
}

using MicPlayer = VoiceTest;

class EachMicrophone : public VoiceTest, public testing::WithParamInterface<const char*> {
protected:
    EachMicrophone()
    {
        // Written before the audio starts and before a test opens a player, so that it is in place
        // whenever the engine reads it.
        setHostSetting("ZAVCamera/CA_ENABLED", GetParam());
        manager().startPlayerAudio();
    }
};

INSTANTIATE_TEST_SUITE_P(CoreAudio, EachMicrophone, testing::Values("0", "1", "2"));

TEST_P(EachMicrophone, SendsSpeechAndNothingForSilence)
{
    // waveIn numbers the default microphone first and Core Audio does not: a device of the other kind,
    // given the number of "mic", would capture this silent one.
    server.pactl({"load-module", "module-remap-source", "master=speaker.monitor", "source_name=deaf",
                  "source_properties=device.description=Deaf"});
    server.pactl({"set-default-source", "deaf"});

    const Samples words = speech(kSentence, kRate);
    const auto microphone = open(AUDIO_MICPHONE);
    // An open microphone in a silent room must send no packets, not even packets of silence.
    runEventsFor(500ms);
    EXPECT_EQ(packetsSent(), 0U);

    EXPECT_TRUE(getsThrough(words));
    EXPECT_EQ(sentWebcamAudio().classRoomID, kClassRoom);
    EXPECT_TRUE(sentScreenAudio().packets.empty());
}

TEST_P(EachMicrophone, RemovesTheEchoOfRemoteSpeechButNotLocalSpeech)
{
    // Remote speech plays on the default sink. With "room" as that sink it comes back through the
    // microphone, as from a loudspeaker.
    server.pactl({"set-default-sink", "room"});
    const Samples remoteWords = speech(kSentence, kRate);
    const Samples localWords = speech("I have a question about the second exercise.", kRate);
    const auto microphone = open(AUDIO_MICPHONE);
    const auto remote = open(AUDIO_REMOTE_WEBCAM);

    // Each round is a chance to have settled: a busy machine can upset the canceller.
    const SoundProbe room("mic", kRate);
    double reductionDb = 0;
    // Ends with the first round that reaches 25 dB, or gives up after eight. The reduction is
    // measured per round, so poor early rounds do not weigh on later ones.
    for (int round = 0; round < 8 && reductionDb < 25; ++round) {
        const size_t firstPacket = packetsSent();
        const double echoBefore = energy(room.heard());
        const RemoteSpeaker speaker(kClassRoom, kRemoteUser, encodeForWire(remoteWords, 1 + round * 1000));
        ASSERT_TRUE(waitUntil([&] { return speaker.hasEnded(); }));
        runEventsFor(1s);

        // The probe's recording grows from round to round, so the energy before is subtracted to
        // leave this round's echo.
        const double echo = energy(room.heard()) - echoBefore;
        // Unless a fair part of the sound really came back to the microphone, little being sent
        // would prove nothing.
        ASSERT_GT(echo, energy(remoteWords) / 10);
        // The 1 keeps the division finite when what was sent holds no energy: an echo of 1e10 then
        // counts as 100 dB. At 25 dB about 1/316 of the energy is left.
        reductionDb = 10 * std::log10(echo / (energy(heardFrom(firstPacket)) + 1));
        std::printf("round %d: the echo is %.1f dB down\n", round, reductionDb);
    }
    EXPECT_GE(reductionDb, 25);

    // The DSP listens to the whole sink, so to it the local voice would be echo too until it has been
    // paired with another speaker.
    if (QByteArray(GetParam()) == "2")
        server.pactl({"set-default-sink", "speaker"});
    EXPECT_TRUE(getsThrough(localWords));
}

TEST_P(EachMicrophone, AsksToBeReopenedWhenUnpluggedAndThenWorksAgain)
{
    const auto microphone = open(AUDIO_MICPHONE);
    int reopens = 0;
    QObject::connect(microphone.get(), &AudioPlayer::reopen, [&] { ++reopens; });
    server.unplugMicrophone();
    ASSERT_TRUE(waitUntil([&] { return reopens > 0; }));

    server.plugMicrophone();
    // The sound server tells of the new device a moment later, as a host would learn from its signal.
    ASSERT_TRUE(waitUntil([] { return !microphoneId().isEmpty(); }));
    // Closed first, since a player that is still open refuses another open. The id is read anew
    // because the device that was plugged in may have a different one.
    EXPECT_EQ(microphone->close_audio(), 0);
    EXPECT_EQ(microphone->open_audio(microphoneId()), 0);
    const SoundPlayback voice("room", speech(kSentence, kRate), kRate);
    EXPECT_TRUE(waitUntil([] { return packetsSent() > 10; }));
}

TEST_F(MicPlayer, AsksToBeReopenedForAsLongAsItIsOpenAndCapturesNothing)
{
    manager().startPlayerAudio();
    const QString id = microphoneId();
    const auto microphone = open(AUDIO_MICPHONE);
    const auto desktop = open(AUDIO_DESKTOP);
    // As a host does, each is closed and opened again when it asks.
    std::map<AudioPlayer*, std::vector<int>> opens;
    // Each slot closes before it opens and notes what the open returned. `player` is captured by
    // value, as the loop variable is gone by the time a signal comes.
    for (AudioPlayer* player : {microphone.get(), desktop.get()}) {
        QObject::connect(player, &AudioPlayer::reopen, [&, player] {
            player->close_audio();
            opens[player].push_back(player->open_audio(id));
        });
    }
    int inputChanges = 0;
    QObject::connect(&manager(), &ZavExternalMediaManager::AudioInputChangedSig, &manager(),
                     [&] { ++inputChanges; });

    // A microphone can't be opened while its device is gone, and then asks no more; desktop sound's open
    // looks for no device, and it goes on asking.
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return opens[desktop.get()].size() >= 2; }));
    // Exactly one entry: the failed open left the microphone closed, and a closed player does not
    // ask again.
    EXPECT_THAT(opens[microphone.get()], testing::ElementsAre(-1));
    EXPECT_THAT(opens[desktop.get()], testing::Each(0));

    // The return of the device is told.
    runEventsFor(100ms);
    // The loss may itself have been told as a change, so the count restarts once such notices have
    // had time to arrive. Otherwise an old one could pass for the return.
    inputChanges = 0;
    server.start();
    ASSERT_TRUE(waitUntil([&] { return inputChanges > 0 && !microphoneId().isEmpty(); }));
    // No close is needed here: the open in the slot failed, so the microphone is closed already.
    EXPECT_EQ(microphone->open_audio(microphoneId()), 0);
    const SoundPlayback voice("room", speech(kSentence, kRate), kRate);
    EXPECT_TRUE(waitUntil([] { return packetsSent() > 10; }));
}

TEST_P(EachMicrophone, ClosesStraightAfterAnOpenAndAfterTheServerHasDied)
{
    const QString id = microphoneId();
    const auto microphone = open(AUDIO_MICPHONE);
    const auto desktop = open(AUDIO_DESKTOP);
    // Ten rounds in which a close follows right after an open, when the capture may hardly have
    // begun. The result of setting the volume is left unchecked, since a microphone that is not
    // ready yet may refuse it.
    for (int i = 0; i < 10; ++i) {
        for (AudioPlayer* player : {microphone.get(), desktop.get()}) {
            EXPECT_EQ(player->close_audio(), 0);
            EXPECT_EQ(player->open_audio(id), 0);
            player->set_mic_volume(0.9F);
        }
    }
    // The player audio stops and starts while both senders are open, and they must still close
    // with 0 afterwards.
    manager().stopPlayerAudio();
    manager().startPlayerAudio();

    server.kill();
    EXPECT_EQ(microphone->close_audio(), 0);
    EXPECT_EQ(desktop->close_audio(), 0);
    // The engine hears of the loss through the sound system's notifications, which a busy machine delays.
    EXPECT_TRUE(waitUntil([] { return microphoneId().isEmpty(); }));
    // The microphone's open looks for its device and fails; the desktop's looks for none and
    // succeeds even without a server.
    EXPECT_EQ(microphone->open_audio(id), -1);
    EXPECT_EQ(desktop->open_audio({}), 0);
}

TEST_P(EachMicrophone, ClosesWhileTheServerIsFrozenAndWorksAgainAfterwards)
{
    const QString id = microphoneId();
    const auto microphone = open(AUDIO_MICPHONE);
    const auto desktop = open(AUDIO_DESKTOP);

    server.freeze();
    // A close must return although the server answers nothing. Desktop sound can even be opened
    // and closed again meanwhile.
    EXPECT_EQ(microphone->close_audio(), 0);
    EXPECT_EQ(desktop->close_audio(), 0);
    EXPECT_EQ(desktop->open_audio({}), 0);
    EXPECT_EQ(desktop->close_audio(), 0);

    // An open may still fail while the server is waking up.
    server.thaw();
    bool isOpen = false;
    bool flows = false;
    // As context object it brings the slots to this thread, so plain bools suffice. Declared after
    // them, it is destroyed first and cuts the connections while they still exist.
    const QObject receiver;
    QObject::connect(microphone.get(), &AudioPlayer::volumeChanged, &receiver, [&] { flows = true; });
    QObject::connect(microphone.get(), &AudioPlayer::reopen, &receiver, [&] {
        microphone->close_audio();
        isOpen = false;
    });
    microphone->openVolNotify();
    EXPECT_TRUE(waitUntil([&] {
        // Tried at each poll until an open succeeds. `isOpen` keeps an open player from being
        // opened twice, and the reopen slot clears it so that the polling tries again.
        isOpen = isOpen || microphone->open_audio(id) == 0;
        return flows;
    }));
    microphone->close_audio();
}

TEST_P(EachMicrophone, MayBeClosedOrDeletedFromItsOwnSignals)
{
    enum class Answer { Close, Delete };
    struct Case {
        AudioPlayerType type;
        bool onLevel; ///< Else on `micphoneReady`, which a desktop-sound player does not send.
        Answer answer;
    };
    const Case cases[] = {
        {AUDIO_MICPHONE, false, Answer::Close}, {AUDIO_MICPHONE, false, Answer::Delete},
        {AUDIO_MICPHONE, true, Answer::Close},  {AUDIO_MICPHONE, true, Answer::Delete},
        {AUDIO_DESKTOP, true, Answer::Close},   {AUDIO_DESKTOP, true, Answer::Delete},
    };
    const QString id = microphoneId();
    for (const Case& row : cases) {
        const auto [type, onLevel, answer] = row;
        SCOPED_TRACE(testing::Message() << type << (onLevel ? " level " : " ready ") << int(answer));
        const LogCapture log;
        // Released from its smart pointer because the slot deletes the player in half the cases,
        // and the pointer would delete it a second time.
        AudioPlayer* const player = create(type).release();
        std::atomic<bool> answered = false;
        std::atomic<bool> onCaptureThread = false;
        // Without a context object, as a host may connect, the answer runs on the capture thread.
        // Through `row`, since clang 14 cannot capture a structured binding.
        const auto answerOnce = [&row, &answered, &onCaptureThread, player] {
            // The level is told repeatedly; just the first signal is answered, or a player could
            // be deleted twice.
            if (answered)
                return;
            // Read before the answer, since `player` no longer exists after a deletion.
            onCaptureThread = QThread::currentThread() != player->thread();
            if (row.answer == Answer::Close)
                EXPECT_EQ(player->close_audio(), 0);
            else
                DeleleAudioPlayer(player);
            // Set last, so that the test goes on only once the close or the deletion has returned
            // on the capture thread.
            answered = true;
        };
        const QMetaObject::Connection connection =
            onLevel ? QObject::connect(player, &AudioPlayer::volumeChanged, answerOnce)
                    : QObject::connect(player, &AudioPlayer::micphoneReady, answerOnce);
        player->openVolNotify();
        ASSERT_EQ(player->open_audio(id), 0);
        ASSERT_TRUE(waitUntil([&] { return answered.load(); }));
        EXPECT_TRUE(onCaptureThread);
        // The parser may end later than the answer, so its destructor's log line is awaited. `log`
        // is new in each row, which keeps the lines captured for earlier rows out.
        EXPECT_TRUE(waitUntil([&] { return log.contains("AudioParser::~AudioParser()"); }));

        if (answer == Answer::Close) {
            QObject::disconnect(connection);
            // The second close finds nothing running: it still returns 0 and says so in the log
            // alone. The player must then open and capture as before.
            EXPECT_EQ(player->close_audio(), 0);
            EXPECT_TRUE(log.contains("no audio is started"));

            std::atomic<bool> flows = false;
            QObject::connect(player, &AudioPlayer::volumeChanged, [&] { flows = true; });
            EXPECT_EQ(player->open_audio(id), 0);
            EXPECT_TRUE(waitUntil([&] { return flows.load(); }));
            // Deleted while `flows` still exists, as the slot writes to it.
            DeleleAudioPlayer(player);
        }
        EXPECT_FALSE(std::ranges::any_of(log.lines(), isQtMisuse)) << log.lines().join('\n').toStdString();
    }
}

TEST_F(MicPlayer, ClosesWhileItsSlotWaitsForTheHostsThread)
{
    // While it opens, and while it captures.
    for (const bool whileOpening : {true, false}) {
        const auto microphone = create(AUDIO_MICPHONE);
        if (whileOpening)
            QObject::connect(microphone.get(), &AudioPlayer::micphoneReady, &WaitingHost::inCall);
        else
            QObject::connect(microphone.get(), &AudioPlayer::volumeChanged, &WaitingHost::inCall);
        microphone->openVolNotify();
        // Armed before the open, as the signal may come as soon as the capture begins.
        WaitingHost::arm();
        ASSERT_EQ(microphone->open_audio(microphoneId()), 0);

        WaitingHost::closeWhileACallWaits([&] { EXPECT_EQ(microphone->close_audio(), 0); });
        // A player goes only once its signal is over.
        EXPECT_TRUE(waitUntil([] { return !WaitingHost::isWaiting(); }));
        EXPECT_EQ(microphone->open_audio(microphoneId()), 0) << whileOpening;
    }
}

TEST_F(MicPlayer, MayBeDeletedWhileItsSlotOrSendCallbackWaitsForTheHostsThread)
{
    enum class Call { Ready, Level, Send };
    const std::pair<AudioPlayerType, Call> cases[] = {
        {AUDIO_MICPHONE, Call::Ready}, {AUDIO_MICPHONE, Call::Level}, {AUDIO_DESKTOP, Call::Send}};
    for (const auto& [type, call] : cases) {
        SCOPED_TRACE(int(call));
        const LogCapture log;
        AudioPlayerPtr<> player = create(type);
        std::optional<SoundPlayback> music;
        if (call == Call::Ready)
            QObject::connect(player.get(), &AudioPlayer::micphoneReady, &WaitingHost::inCall);
        if (call == Call::Level)
            QObject::connect(player.get(), &AudioPlayer::volumeChanged, &WaitingHost::inCall);
        if (call == Call::Send) {
            music.emplace("speaker", tone(500, kRate, 60, 2000), kRate);
            // The send callback is no signal but a function set for the engine, so deleting the
            // player cannot disconnect it.
            ZavMediaProtocol::setSendScreenAudioCallback([](int, const char*, unsigned) {
                WaitingHost::inCall();
                return 0;
            });
        }
        player->openVolNotify();
        WaitingHost::arm();
        ASSERT_EQ(player->open_audio(type == AUDIO_MICPHONE ? microphoneId() : QString()), 0);

        // Deletes the player while a call made on its behalf is still waiting. The destructors'
        // log lines may therefore come only after the call has ended, and are awaited below.
        WaitingHost::closeWhileACallWaits([&] { player.reset(); });
        EXPECT_TRUE(waitUntil([] { return !WaitingHost::isWaiting(); }));
        EXPECT_TRUE(waitUntil([&] { return log.contains("~ ~ ~ Destructed"); }));
        EXPECT_TRUE(waitUntil([&] { return log.contains("AudioParser::~AudioParser()"); }));
        EXPECT_FALSE(std::ranges::any_of(log.lines(), isQtMisuse)) << log.lines().join('\n').toStdString();
    }
}

TEST_F(MicPlayer, MayBeOpenedAgainAndDeletedWhileALevelSlotOfItsClosedCaptureWaits)
{
    AudioPlayerPtr<> microphone = create(AUDIO_MICPHONE);
    // Counted up from the threads of two captures, the closed one whose slot still waits and the
    // new one.
    std::atomic<int> levels = 0;
    QObject::connect(microphone.get(), &AudioPlayer::volumeChanged, [&levels] {
        ++levels;
        WaitingHost::inCall();
    });
    microphone->openVolNotify();
    WaitingHost::arm();
    ASSERT_EQ(microphone->open_audio(microphoneId()), 0);

    WaitingHost::closeWhileACallWaits([&] {
        EXPECT_EQ(microphone->close_audio(), 0);
        EXPECT_EQ(microphone->open_audio(microphoneId()), 0);
        // The new capture tells its level too before the player goes.
        const int before = levels;
        // Up to 1000 sleeps of 10 ms, ten seconds in all. Plain sleeps run no events, so the old
        // slot stays waiting for this thread. It counted itself before it began to wait, so the
        // three further levels come from the new capture.
        for (int wait = 0; wait < 1000 && levels < before + 3; ++wait)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(levels, before + 3);
        microphone.reset();
    });
    EXPECT_TRUE(waitUntil([] { return !WaitingHost::isWaiting(); }));
    // Leaves time for events that were still queued when the player went; they must not reach it
    // any more.
    runEventsFor(200ms);
}

TEST_F(MicPlayer, MayBeDeletedOnItsCaptureThreadWhileItAsksToBeReopened)
{
    // The frozen server makes the player ask on this thread, and the slot for that thaws the
    // server. Sound flows again, and the level slot deletes the player on the capture thread
    // before the first slot has returned.
    AudioPlayer* const player = open(AUDIO_MICPHONE).release();
    std::atomic<bool> asked = false;
    std::atomic<bool> deleting = false;
    std::atomic<bool> deleted = false;
    QObject::connect(player, &AudioPlayer::volumeChanged, [&, player] {
        // Nothing is deleted until the player has asked to be reopened. The exchange then lets one
        // level signal through and turns away the rest.
        if (!asked || deleting.exchange(true))
            return;
        DeleleAudioPlayer(player);
        deleted = true;
    });
    // On the host's thread, from the monitor's timer: the deletion comes in the middle of it.
    QObject::connect(player, &AudioPlayer::reopen, [&] {
        if (asked.exchange(true))
            return;
        server.thaw();
        // Waits up to ten seconds for the deletion to begin. The 200 ms after it let the deletion
        // get well under way before this slot returns to the code that emitted the signal.
        for (int wait = 0; wait < 1000 && !deleting; ++wait)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
    });
    player->openVolNotify();
    server.freeze();
    EXPECT_TRUE(waitUntil([&] { return deleted.load(); }));
}

TEST_F(MicPlayer, TellsOnItsOwnThreadOfALostDesktopCaptureButNotOfAClose)
{
    const auto closed = open(AUDIO_DESKTOP);
    const auto lost = open(AUDIO_DESKTOP);
    std::vector<AudioPlayer*> told;
    for (AudioPlayer* player : {closed.get(), lost.get()}) {
        // Without a context object the slot runs wherever the signal is emitted, so the check
        // inside really tests the emitting thread. That it is the player's own is also why the
        // vector needs no lock.
        QObject::connect(player, &AudioPlayer::aCaptureExcept, [&told, player] {
            EXPECT_EQ(QThread::currentThread(), player->thread());
            told.push_back(player);
        });
    }

    closed->close_audio();
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }));
    // Both captures have ended, one by close_audio() and one with the server, but just the latter
    // is told.
    EXPECT_THAT(told, testing::ElementsAre(lost.get()));
}

TEST_F(MicPlayer, SendsDesktopSoundAmplifiedThroughItsOwnCallback)
{
    const SoundPlayback music("speaker", tone(500, kRate, 60, 2000), kRate);
    for (const auto& [quality, payloadBytes] : {std::pair{"", 160}, {"0", 40}, {"257", 160}}) {
        SCOPED_TRACE(quality);
        setHostSetting("ZAVCamera/DESKTOP_AUDIO_HIGH_QUALITY", quality);
        const auto desktop = open(AUDIO_DESKTOP);
        const size_t first = sentScreenAudio().packets.size();

        std::vector<WirePacket> latest;
        ASSERT_TRUE(waitUntil([&] {
            const auto packets = sentScreenAudio().packets;
            // At least 25 packets must have come since the open, so that the latest 25 hold
            // nothing from the round before.
            if (packets.size() < first + 25)
                return false;
            latest.assign(packets.end() - 25, packets.end());
            const Samples sound = decodeFromWire(latest);
            // The tone of 2000 comes out at about 6325, a factor of 3.162 or 10 dB.
            return std::abs(amplitudeAt(std::span(sound).last(3200), 500, kRate) - 6325) < 600;
        }));
        // Byte 8 of a packet holds the length of its payload.
        const size_t bytes = std::transform_reduce(latest.begin(), latest.end(), size_t{0}, std::plus(),
                                                   [](const WirePacket& packet) { return packet[8]; });
        // Half the expected size as tolerance still keeps the two qualities apart: 80 to 240 bytes
        // against 20 to 60.
        EXPECT_NEAR(bytes / 25.0, payloadBytes, payloadBytes / 2.0);
    }
    EXPECT_EQ(sentScreenAudio().classRoomID, kClassRoom);
    EXPECT_EQ(packetsSent(), 0U);
}

/// Whether the desktop sound's packets come to carry a tone of 500 Hz at about `amplitude`.
bool sendsDesktopToneAt(double amplitude)
{
    // Packets from before the call do not count, and the tone is measured at the end of the latest
    // 25, where a volume change has had time to take effect. The tolerance is a tenth: 900 to 1100
    // for 1000.
    const size_t first = sentScreenAudio().packets.size();
    return waitUntil([&] {
        const auto packets = sentScreenAudio().packets;
        if (packets.size() < first + 25)
            return false;
        const Samples sound = decodeFromWire(std::span(packets).last(25));
        return std::abs(amplitudeAt(std::span(sound).last(3200), 500, kRate) - amplitude) < amplitude / 10;
    });
}

TEST_F(MicPlayer, TheVolumeOfDesktopSoundMutesAndAmplifiesIt)
{
    const SoundPlayback music("speaker", tone(500, kRate, 60, 1000), kRate);
    const auto desktop = open(AUDIO_DESKTOP);
    float volume = 0;
    EXPECT_EQ(desktop->get_mic_volume(&volume), 0);
    EXPECT_FLOAT_EQ(volume, 1.1F) << "the volume whose gain desktop sound has at first";

    EXPECT_EQ(desktop->set_mic_volume(0), 0);
    // Blocks already under way may still go out for a moment; after that the count must stand
    // still for a second. Muted desktop sound sends nothing at all, rather than silence.
    runEventsFor(100ms);
    const size_t whenMuted = sentScreenAudio().packets.size();
    runEventsFor(1s);
    EXPECT_EQ(sentScreenAudio().packets.size(), whenMuted);
    EXPECT_EQ(desktop->get_mic_volume(&volume), 0);
    EXPECT_EQ(volume, 0);

    EXPECT_EQ(desktop->set_mic_volume(1), 0);
    EXPECT_TRUE(sendsDesktopToneAt(1000)) << "without a gain";
    EXPECT_EQ(desktop->set_mic_volume(1.3F), 0);
    // At 1.3 the gain is 20 dB, a factor of 10, so the tone of 1000 comes out at 10000.
    EXPECT_TRUE(sendsDesktopToneAt(10000));
    EXPECT_EQ(desktop->get_mic_volume(&volume), 0);
    EXPECT_FLOAT_EQ(volume, 1.3F);
}

TEST_F(MicPlayer, DesktopSoundTakesItsVolumeFromTheOpenOn)
{
    const SoundPlayback music("speaker", tone(500, kRate, 60, 1000), kRate);
    const auto desktop = create(AUDIO_DESKTOP);
    EXPECT_EQ(desktop->set_mic_volume(0), -1) << "before the open";
    std::atomic<int> levels = 0;
    QObject::connect(desktop.get(), &AudioPlayer::volumeChanged, [&] { ++levels; });
    desktop->openVolNotify();

    // As a host does that reopens its muted computer sound when asked to.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        desktop->close_audio();
        // Counted before the open: the mute is set right after it, and not one block may slip out
        // in between.
        const size_t before = sentScreenAudio().packets.size();
        ASSERT_EQ(desktop->open_audio({}), 0);
        EXPECT_EQ(desktop->set_mic_volume(0), 0);
        bool available = false;
        EXPECT_EQ(desktop->mic_volume_is_available(&available), 0);
        EXPECT_TRUE(available);
        // The refused values must leave the volume at 0, as it is read back below.
        for (const float wrong : {-0.5F, NAN})
            EXPECT_EQ(desktop->set_mic_volume(wrong), -1) << wrong;
        float volume = -1;
        EXPECT_EQ(desktop->get_mic_volume(&volume), 0);
        EXPECT_EQ(volume, 0);

        // Levels still come while muted, and more than ten of them show that the capture runs.
        // Otherwise the absence of packets would prove nothing.
        levels = 0;
        ASSERT_TRUE(waitUntil([&] { return levels > 10; })) << "the capture has begun";
        runEventsFor(500ms);
        EXPECT_EQ(sentScreenAudio().packets.size(), before);
    }
    EXPECT_EQ(desktop->set_mic_volume(1), 0);
    EXPECT_TRUE(sendsDesktopToneAt(1000));
}

TEST_F(MicPlayer, RefusesOpensThatCannotWork)
{
    const LogCapture log;
    const auto microphone = create(AUDIO_MICPHONE);
    EXPECT_EQ(microphone->open_audio({}), -1);
    EXPECT_EQ(microphone->open_audio("no such device"), -1);
    // The id is a good one now, so it is the type that gets the open refused.
    microphone->set_player_type(AUDIO_PCM);
    EXPECT_EQ(microphone->open_audio(microphoneId()), -1);
    EXPECT_EQ(microphone->close_audio(), 0);

    const auto other = create(AUDIO_DESKTOP2);
    // The open returns 0, and the unsuitable type shows in the log alone. The player still counts
    // as open, so a second open is refused.
    EXPECT_EQ(other->open_audio({}), 0);
    EXPECT_EQ(other->open_audio({}), -1);
    EXPECT_EQ(other->close_audio(), 0);
    EXPECT_TRUE(log.contains("AudioParser: wrong input source type"));
}

TEST_F(MicPlayer, TheVolumeCanBeSetOnceReadyAndZeroMutes)
{
    const auto microphone = create(AUDIO_MICPHONE);
    float volume = -1;
    EXPECT_EQ(microphone->get_mic_volume(&volume), -1);
    EXPECT_EQ(microphone->set_mic_volume(1), -1);

    // Starts at 1, which is neither success nor failure, so the wait can tell that the slot has
    // run. `volume` is written before this atomic and may be read once the new value is seen.
    std::atomic<int> readWhenReady = 1;
    QObject::connect(microphone.get(), &AudioPlayer::micphoneReady,
                     [&] { readWhenReady = microphone->get_mic_volume(&volume); });
    ASSERT_EQ(microphone->open_audio(microphoneId()), 0);
    ASSERT_TRUE(waitUntil([&] { return readWhenReady != 1; }));
    EXPECT_EQ(readWhenReady, 0);
    EXPECT_FLOAT_EQ(volume, 1);

    Samples words = speech("Good morning, class.", kRate);
    // Scaled to a twentieth, so that the tenfold gain below brings the words to half their level
    // instead of into clipping.
    applyGain(words, 0.05F);
    EXPECT_EQ(microphone->set_mic_volume(0), 0);
    EXPECT_TRUE(sayInRoom(words).empty());

    EXPECT_EQ(microphone->set_mic_volume(1.3F), 0);
    EXPECT_EQ(microphone->get_mic_volume(&volume), 0);
    EXPECT_FLOAT_EQ(volume, 1.3F);
    EXPECT_NEAR(10 * std::log10(energy(sayInRoom(words)) / energy(words)), 17, 7)
        << "20 dB, less the cleaning";

    bool muted = false;
    EXPECT_EQ(microphone->set_mic_mute(true), 0);
    EXPECT_EQ(microphone->get_mic_mute(&muted), 0);
    EXPECT_TRUE(muted);
}

TEST_F(MicPlayer, PlaysItsOwnSoundWhenAskedEvenWithoutSending)
{
    manager().startPlayerAudio();
    const SoundProbe speaker("speaker.monitor", kRate);
    const auto microphone = open(AUDIO_MICPHONE);
    microphone->stopSendAudio();
    microphone->start_listen_self_audio();

    const SoundPlayback voice("room", speech(kSentence, kRate), kRate);
    // Half a second of sound must reach the speaker although sending is stopped.
    EXPECT_TRUE(waitUntil([&] { return trimSilence(speaker.heard()).size() > kRate / 2; }));
    EXPECT_EQ(packetsSent(), 0U);
}

TEST_F(MicPlayer, OneSpeakerChangeIsFollowedOnceHoweverOftenItWasOpened)
{
    manager().startPlayerAudio();
    const auto microphone = open(AUDIO_MICPHONE);
    // If a reopen added another follower of speaker changes, the single change below would be
    // logged more than once.
    for (int i = 0; i < 2; ++i) {
        microphone->close_audio();
        microphone->open_audio(microphoneId());
    }

    const LogCapture log;
    server.pactl({"set-default-sink", "room"});
    ASSERT_TRUE(waitUntil([&] { return log.contains("speaker is changed"); }));
    // Stopped before the count, so that a second message logged up to then is counted too.
    manager().stopPlayerAudio();
    EXPECT_EQ(log.count("speaker is changed"), 1);
}

TEST(PlayersDeathTest, AHostMayExitWithItsPlayersOpen)
{
    struct Host : VoiceTest {
        void TestBody() override
        {
            manager().startPlayerAudio();
            for (const AudioPlayerType type : {AUDIO_MICPHONE, AUDIO_DESKTOP, AUDIO_REMOTE_WEBCAM})
                players.push_back(open(type));
            // std::exit() destroys statics but neither locals nor the temporary Host, so the
            // players are still open when the engine's statics go. Code 0 says that no check
            // failed.
            std::exit(HasFailure());
        }
        std::vector<AudioPlayerPtr<>> players;
    };
    for (const char* aecEnabled : {"1", "0"}) {
        setHostSetting("ZAVCamera/AEC_ENABLED", aecEnabled);
        EXPECT_EXIT(Host().TestBody(), testing::ExitedWithCode(0), "AudioParser thread exit") << aecEnabled;
    }
}

enum class HostInput { Unread, ReadByAThread };

/// A host whose slot never returns, on a thread of the engine that the exit waits for. One of its own
/// threads may wait for its input meanwhile, which never comes.
[[noreturn]] void exitWithAStuckSlot(AudioPlayerType type, HostInput input = HostInput::Unread)
{
    if (input == HostInput::ReadByAThread) {
        // This process keeps the write end open, so a reader of standard input gets neither data
        // nor an end of file.
        static int neverWritten[2];
        if (pipe(neverWritten) != 0 || dup2(neverWritten[0], STDIN_FILENO) < 0)
            std::_Exit(6);
        std::thread([] {
            std::string line;
            std::getline(std::cin, line);
            std::_Exit(9); // The input ended, which it never does.
        }).detach();
    }
    // Made before the engine: it goes only after the engine's exit, when the stuck slot might still use it.
    static const struct InUse {
        // Code 3 tells that the statics were destroyed although a slot was still stuck.
        ~InUse() { std::_Exit(3); }
    } inUse;
    struct Host : VoiceTest {
        explicit Host(AudioPlayerType type)
            : m_type(type)
        {
        }
        void TestBody() override
        {
            manager().startPlayerAudio();
            static std::atomic<bool> isStuck = false;
            AudioPlayer* const player = open(m_type).release();
            QObject::connect(player, &AudioPlayer::volumeChanged, [] {
                // The flag is set inside the slot, so the exit begins only when a thread is really
                // held there.
                for (isStuck = true;;)
                    std::this_thread::sleep_for(1h);
            });
            player->openVolNotify();
            if (!waitUntil([] { return isStuck.load(); }))
                std::_Exit(4);
            // Whatever happens, the parent hears of it within the limit.
            alarm(30);
            // Should the exit hang, the alarm's signal ends the process and the test misses its
            // code 0.
            std::exit(0);
        }
        const AudioPlayerType m_type;
    };
    Host(type).TestBody();
    // Keeps the promise of [[noreturn]] should TestBody() ever return, with a code of its own.
    std::_Exit(5);
}

TEST(PlayersDeathTest, AThreadStuckInAHostsSlotIsLeftBehindWithTheStaticsItMayUse)
{
    // The level of a sender is told on its capture thread, a mixed player's on the audio process's.
    for (const AudioPlayerType type : {AUDIO_MICPHONE, AUDIO_REMOTE_WEBCAM})
        EXPECT_EXIT(exitWithAStuckSlot(type), testing::ExitedWithCode(0), "left behind") << type;
}

// A thread blocked in std::getline() may hold the lock on standard input, and an exit that goes
// through the streams could wait for it without end.
TEST(PlayersDeathTest, AHostsThreadThatWaitsForItsInputHoldsUpNoExit)
{
    // Once a thread is left behind, the exit flushes the streams without the statics.
    EXPECT_EXIT(exitWithAStuckSlot(AUDIO_REMOTE_WEBCAM, HostInput::ReadByAThread), testing::ExitedWithCode(0),
                "left behind");
}

TEST(PlayersDeathTest, AHostMayCloseASenderFromItsSignalWhileItExits)
{
    struct Host : VoiceTest {
        void TestBody() override
        {
            manager().startPlayerAudio();
            static std::atomic<bool> exiting = false;
            static std::atomic<bool> closing = false;
            const auto first = open(AUDIO_MICPHONE);
            AudioPlayer* const second = open(AUDIO_DESKTOP).release();
            // On the capture thread: the close comes while the exit is ending the captures.
            QObject::connect(second, &AudioPlayer::volumeChanged, [second] {
                if (!exiting || closing.exchange(true))
                    return;
                // Gives std::exit() below time to begin; a close made at once could be over before
                // the exit ends the captures.
                std::this_thread::sleep_for(500ms);
                second->close_audio();
            });
            second->openVolNotify();
            // A watchdog: if the close and the exit wait for each other, the process still ends
            // after 30 seconds, with a code that fails the test.
            std::thread([] {
                std::this_thread::sleep_for(30s);
                std::_Exit(7); // Hung.
            }).detach();

            exiting = true;
            if (!waitUntil([] { return closing.load(); }))
                std::_Exit(8);
            std::exit(HasFailure());
        }
    };
    EXPECT_EXIT(Host().TestBody(), testing::ExitedWithCode(0), "AudioParser thread exit");
}

} // namespace
