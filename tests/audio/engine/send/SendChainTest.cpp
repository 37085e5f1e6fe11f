/*
 * Feeds chunks of 48 kHz sound straight into an AudioReader and checks the packets, levels and
 * recorder pushes that come out. The fixture passes two chunks for a block and moves its own clock
 * on with each, so the time stamps can be foretold. The sender and the state outlive the reader,
 * which a test may open anew. The parts that number packets, cancel echo and stamp blocks are also
 * tested alone.
 */
#include "audio/engine/mix/ZavAudioMixer.h"
#include "audio/engine/mix/ZavAudioProcess.h"
#include "audio/engine/send/AudioReader.h"
#include "core/Clock.h"

#include "support/AudioWire.h"
#include "support/Sound.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::ElementsAre;

namespace {

constexpr SoundFormat kDeviceFormat{48000, 2};

/// The chain alone, driven as a device would drive it.
class SendChain : public testing::Test, public MicListener {
protected:
    struct Push {
        int64_t timestampUs;
        bool reset;
    };

    SendChain()
    {
        collectSentAudio();
        ZavAudioProcess::instance()->addMicRecorder(this);
        QObject::connect(player.get(), &AudioPlayer::volumeChanged,
                         [this](float level) { levels.push_back(level); });
    }

    // The process object is a singleton that outlives the fixture, so it must not keep a pointer
    // to it.
    ~SendChain() override { ZavAudioProcess::instance()->removeMicRecorder(this); }

    void push_mic_data(SoundFormat, std::span<const int16_t>, int64_t timestampUs, bool reset) override
    {
        pushes.push_back({timestampUs, reset});
    }

    void open(AudioPlayerType type)
    {
        state.input_source = type;
        // Replaces the former reader while `sender` and `state` live on, so the packet numbers
        // carry on after a reopen.
        reader.emplace(sender, state);
        reader->startReadAudio(kDeviceFormat);
    }

    /// Captures the whole blocks of `sound`, and returns how many packets that sent.
    size_t capture(const Samples& sound)
    {
        const size_t before = sent().size();
        const size_t frames = kDeviceFormat.chunkFrames();
        Samples chunk(kDeviceFormat.chunkSamples());
        // Takes whole pairs of chunks: with 480 frames a chunk, 2000 samples give 2000 / 960 * 2 =
        // 4 chunks, and the last 80 are dropped. The second channel stays zero.
        for (size_t index = 0; index < sound.size() / (2 * frames) * 2; ++index) {
            for (size_t i = 0; i < frames; ++i)
                chunk[2 * i] = sound[index * frames + i];
            reader->on_record_data(chunk, 0, clockUs += kChunkUs);
        }
        return sent().size() - before;
    }

    size_t captureSilence(int blocks) { return capture(Samples(blocks * 2 * kDeviceFormat.chunkFrames())); }

    std::vector<WirePacket> sent() const
    {
        return (state.input_source == AUDIO_MICPHONE ? sentWebcamAudio() : sentScreenAudio()).packets;
    }

    const Samples words = speech("Good morning", kDeviceFormat.sampleRate);
    const AudioPlayerPtr<> player{CreateAudioPlayer(AUDIO_PCM)};
    const std::atomic<int> classRoomID = -1;
    SenderState sender{*player, classRoomID};
    local_audio_state state;
    // Declared after `sender` and `state`, which it is built on, so it is destroyed before them.
    std::optional<AudioReader> reader;
    int64_t clockUs = Clock::nowUs();
    std::vector<float> levels;
    std::vector<Push> pushes;
};

TEST_F(SendChain, APauseSendsNothingAndUsesUpAtMost24Numbers)
{
    open(AUDIO_MICPHONE);
    // The first 50 silent blocks may still send a few packets while the speech dies away; the 100
    // after them must not. `first` then indexes the first packet after the pause.
    const size_t first = capture(words) + captureSilence(50);
    EXPECT_EQ(captureSilence(100), 0U);
    ASSERT_GT(capture(words), 20U);
    ASSERT_GT(first, 20U);
    EXPECT_EQ(frameCounterOf(sent()[first]) - frameCounterOf(sent()[first - 1]), 25U);
}

TEST_F(SendChain, OwnSoundWaitsAtMostASecondWhileNothingPlaysIt)
{
    open(AUDIO_MICPHONE);
    sender.listenSelf = true;
    for (int i = 0; i < 5; ++i)
        capture(words);

    Samples heard;
    // Draws far more than the allowed backlog, so anything beyond a second left waiting would
    // show.
    for (MixFrame frame; heard.size() < 3 * kPlayoutFormat.sampleRate;) {
        ZavAudioMixer::instance()->mix(frame);
        heard.insert(heard.end(), frame.playout.begin(), frame.playout.end());
    }
    const size_t audible = trimSilence(heard).size();
    EXPECT_LE(audible, kPlayoutFormat.sampleRate);
    EXPECT_GT(audible, kPlayoutFormat.sampleRate / 2);
}

TEST(FrameCounter, KeepsTheLengthOfShortPausesOnly)
{
    FrameCounter counter;
    uint64_t previous = counter.next();
    EXPECT_EQ(previous, 1U);
    // Silent blocks and the step expected after them: 10 give 11 and 24 give 25, where the step
    // stays however long the pause.
    for (const auto& [blocks, step] : {std::pair{0, 1}, {10, 11}, {24, 25}, {25, 25}, {100'000, 25}}) {
        for (int i = 0; i < blocks; ++i)
            counter.countSilentBlock();
        counter.endSilentRun();
        // std::exchange returns the old number and stores the new one, so each row measures from
        // the row before.
        const uint64_t number = counter.next();
        EXPECT_EQ(number - std::exchange(previous, number), step) << blocks;
    }
}

TEST_F(SendChain, WithheldBlocksUseNoNumbersAndAReopenCarriesOn)
{
    open(AUDIO_DESKTOP);
    EXPECT_EQ(captureSilence(2), 2U) << "desktop sound is never gated";
    sender.sending = false;
    EXPECT_EQ(capture(words), 0U);
    sender.sending = true;
    state.muted = true;
    EXPECT_EQ(capture(words), 0U);
    state.muted = false;
    open(AUDIO_DESKTOP);
    captureSilence(1);

    // The two silent blocks took 1 and 2. Neither stopped sending nor muting used a number, so the
    // reopened reader sends 3.
    ASSERT_EQ(sent().size(), 3U);
    EXPECT_EQ(frameCounterOf(sent().back()), 3U);
    EXPECT_TRUE(pushes.empty());
}

TEST_F(SendChain, EvenNoiseAtFullScaleFitsTheLengthByte)
{
    open(AUDIO_DESKTOP);
    captureSilence(100);
    Samples noise(kDeviceFormat.sampleRate);
    // The fixed seed gives the same noise in each run. The upper 16 bits wrap into the signed
    // range: 40000 becomes -25536.
    std::ranges::generate(noise,
                          [seed = 1U]() mutable { return (seed = seed * 1664525 + 1013904223) >> 16; });
    state.softGain = 100;
    EXPECT_EQ(capture(noise), 50U);
    EXPECT_NO_THROW(decodeFromWire(sent()));
}

TEST_F(SendChain, ReportsALevelEveryFiveBlocksAndZeroWhileMuted)
{
    const Samples sound = tone(400, kDeviceFormat.sampleRate, 0.2, 1000);
    open(AUDIO_DESKTOP);
    capture(sound);
    sender.level.setEnabled(true);
    capture(sound);
    state.softGain = 10;
    capture(sound);
    state.muted = true;
    capture(sound);

    const auto near = [](float level) { return testing::FloatNear(level, 0.01F); };
    // The tone lasts ten blocks, so a capture gives two levels. The first capture ran before
    // levels were enabled and left none; the others are plain, amplified and muted.
    EXPECT_THAT(levels, ElementsAre(near(0.268), near(0.268), near(0.707), near(0.707), 0, 0));
}

TEST_F(SendChain, RecordersGetVoiceEvenWhenMutedAndPausesOnlyWhenRecordingTheMicrophoneAlone)
{
    state.muted = true;
    sender.level.setEnabled(true);
    open(AUDIO_MICPHONE);
    EXPECT_EQ(capture(words) + captureSilence(50), 0U);
    ASSERT_GT(pushes.size(), 40U);
    EXPECT_TRUE(pushes[0].reset);
    EXPECT_EQ(std::ranges::count(pushes, true, &Push::reset), 1);

    state.muted = false;
    pushes.clear();
    levels.clear();
    captureSilence(10);
    EXPECT_TRUE(pushes.empty());
    EXPECT_THAT(levels, ElementsAre(0, 0));

    ZavAudioProcess::instance()->setMicRecordActive(true);
    captureSilence(1);
    // One block reaches the recorder as two chunks, each with the stamp it came in with.
    ASSERT_EQ(pushes.size(), 2U);
    EXPECT_EQ(pushes[0].timestampUs, clockUs - kChunkUs);
    EXPECT_EQ(pushes[1].timestampUs, clockUs);
}

TEST(VoiceProcessor, CancelsEchoEvenWhenToldTooLongADelay)
{
    const Samples words =
        speech("Please open your books on page seven, and read the first line aloud.", 16000);
    // Played twice: the first time lets the canceller adapt, the second is measured.
    Samples played = words;
    played.insert(played.end(), words.begin(), words.end());
    // 17 chunks of silence, 170 ms at 10 ms each, delay the echo; a told 220 is 50 too long.
    Samples echo(17 * VoiceChunk().size());
    echo.insert(echo.end(), played.begin(), played.end());

    const struct {
        VoiceProcessor::Profile profile;
        int toldDelayMs;
        bool cancels;
    } cases[] = {
        {VoiceProcessor::Profile::Microphone, 170, true},
        {VoiceProcessor::Profile::Microphone, 220, true},
        {VoiceProcessor::Profile::DesktopSound, 170, true},
        {VoiceProcessor::Profile::MicrophoneWithoutCanceller, 170, false},
    };
    for (const auto& row : cases) {
        VoiceProcessor voice;
        ASSERT_TRUE(voice.init_audio_process(row.profile));
        Samples cleaned;
        VoiceChunk chunk{};
        for (size_t at = 0; at + chunk.size() <= played.size(); at += chunk.size()) {
            std::copy_n(&echo[at], chunk.size(), chunk.begin());
            // The far end goes in before the chunk that may hold its echo. The told delay is split
            // over the two calls: 170 is 150 here and 20 below.
            voice.add_far_end_audio(std::span(played).subspan(at, chunk.size()), row.toldDelayMs - 20);
            voice.process_audio_frame(chunk, 20);
            cleaned.insert(cleaned.end(), chunk.begin(), chunk.end());
        }
        const double reductionDb = 20 * std::log10(rms(words) / rms(std::span(cleaned).last(words.size())));
        // The equality also demands less than 25 dB without the canceller, which shows that the
        // other cleaning does not do the work.
        EXPECT_EQ(reductionDb >= 25, row.cancels) << reductionDb << " dB when told " << row.toldDelayMs;
    }
}

TEST_F(SendChain, BlocksWithoutATimeFollowARecordingWhoseSoundHasFallenBehind)
{
    constexpr int64_t kBehindUs = 2'000'000;
    PlayoutClock::instance().setPlayoutClock(1500, 15'000 + kBehindUs / 1000);
    ZavAudioProcess::instance()->setMicRecordActive(true);
    open(AUDIO_MICPHONE);

    const Samples chunk(kDeviceFormat.chunkSamples());
    // Clock readings before and after the calls bracket the stamp, which depends on the moment of
    // arrival.
    const int64_t beforeUs = Clock::nowUs();
    reader->on_record_data(chunk, 0, 0);
    reader->on_record_data(chunk, 0, 0);
    ASSERT_EQ(pushes.size(), 2U);
    EXPECT_GE(pushes[1].timestampUs, beforeUs - kChunkUs - kBehindUs);
    EXPECT_LE(pushes[1].timestampUs, Clock::nowUs() - kChunkUs - kBehindUs);

    captureSilence(1);
    EXPECT_EQ(pushes.back().timestampUs, clockUs) << "A device's own stamps already follow it";
}

TEST(BlockStamper, GivesEvenTimesToBlocksThatHaveNoUsableOnes)
{
    constexpr int64_t kStartUs = 5'000'000;
    constexpr int64_t kWallClockUs = 1'700'000'000'000'000;
    // A stamp is the previous one plus 20 ms or the arrival less 10 ms, whichever is earlier: 75
    // gives 30, not 65. At 1000 the former would be 90, too far behind, so the stamps start afresh
    // at 990.
    const struct {
        int arrivalMs;
        int stampMs;
    } blocks[] = {{5, -5}, {20, 10}, {75, 30}, {76, 50}, {80, 70}, {1000, 990}, {1030, 1010}};

    // Neither zero nor wall-clock time fits the arrival times, so both must give the same stamps.
    for (const int64_t deviceStampUs : {int64_t{0}, kWallClockUs}) {
        BlockStamper stamper;
        for (const auto& block : blocks) {
            EXPECT_NEAR(stamper.stamp(deviceStampUs, kStartUs + block.arrivalMs * 1000),
                        kStartUs + block.stampMs * 1000, 100)
                << block.arrivalMs;
        }
    }
}

} // namespace
