/*
 * Feeds 16-bit samples to a PCM player and pulls its output through the mixer, so the test sets
 * the pace on both sides. The format has to be set before any samples are given, and
 * set_no_more_data() is what lets a sound finish. One player serves a whole test, and setting the
 * format again after a finish starts a new sound.
 */
#include "audio/engine/players/ZavAudioPcmPlayer.h"

#include "../mix/Mixing.h"
#include "support/LogCapture.h"

#include <QPointer>

#include <gmock/gmock.h>

#include <cmath>

using namespace testing;

namespace {

struct PcmPlayer : Test {
    PcmPlayer()
    {
        QObject::connect(player.get(), &AudioPlayer::playFileFinished, [this] { ++finishes; });
    }

    // The player wants the number of samples per channel, not bytes: 960 stereo samples are passed
    // as 480.
    int give(std::span<const int16_t> samples, int channels = 1)
    {
        return player->set_audio_player_data(reinterpret_cast<const unsigned char*>(samples.data()),
                                             static_cast<int>(samples.size()) / channels);
    }

    AudioPlayerPtr<ZavAudioPcmPlayer> player{static_cast<ZavAudioPcmPlayer*>(CreateAudioPlayer(AUDIO_PCM))};
    int finishes = 0;
};

} // namespace

TEST_F(PcmPlayer, PlaysAnyRateAtItsPitchAndLength)
{
    for (const int rate : {8000, 11025, 22050, 44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        player->set_audio_player_parameter(1, 16, rate);
        const Samples sound = tone(1000, rate, 2);
        // Pieces of 333 samples do not fill whole 10 ms chunks at these rates, so remainders must
        // carry over from one call to the next.
        for (size_t at = 0; at < sound.size(); at += 333)
            give(std::span(sound).subspan(at, std::min<size_t>(333, sound.size() - at)));
        player->set_no_more_data();

        // 100 ms more than the sound, which leaves room for its tail and the finish.
        const Samples played = mixChunks(210);
        EXPECT_NEAR(audibleMs(played), 2000, 1);
        EXPECT_NEAR(amplitudeAt(trimSilence(played), 1000, 48000), 10000, 100);
    }
    // Reusing the player must not add it to the mixer again.
    EXPECT_EQ(ZavAudioMixer::instance()->player_count(), 1);
    EXPECT_EQ(finishes, 6);
}

TEST_F(PcmPlayer, WaitsFor40MsAtTheStartAndWheneverItRanDry)
{
    player->set_audio_player_parameter(2, 16, 16000);
    // These are 100 samples per channel, 6.25 ms. The call returns -1 but keeps them: only both
    // calls together, 12.5 ms, hold the full 10 ms that is reported as queued.
    EXPECT_EQ(give(Samples(200), 2), -1);
    EXPECT_EQ(give(Samples(200), 2), 0);
    EXPECT_EQ(player->queued_duration_ms(), 10);
    // Must empty the queue, or those 10 ms and the 30 ms given next would reach the 40 ms that
    // start playback.
    player->pause_audio();

    // The second round starts after five chunks were pulled from a queue of four, so the player
    // has run dry and waits for 40 ms again.
    for (const int played : {0, 4}) {
        give(Samples(3 * 320), 2);
        mixChunks(5);
        EXPECT_EQ(player->played_frame_count(), played);
        give(Samples(320), 2);
        mixChunks(5);
        EXPECT_EQ(player->played_frame_count(), played + 4);
    }
    EXPECT_EQ(finishes, 0);
}

TEST_F(PcmPlayer, PlaysOutAShortSoundAndThenFinishesOnce)
{
    // All below the 40 ms it otherwise waits for, so the end of the data has to start playback by
    // itself.
    for (const int ms : {0, 3, 25}) {
        finishes = 0;
        player->set_audio_player_parameter(1, 16, 8000);
        give(tone(1000, 8000, ms / 1000.0));
        player->set_no_more_data();

        Samples played;
        for (int i = 0; i < 10 && finishes == 0; ++i)
            std::ranges::copy(mixChunks(1), std::back_inserter(played));
        EXPECT_NEAR(audibleMs(played), ms, 0.5);
        EXPECT_THAT(mixChunks(10), Each(0));
        EXPECT_EQ(finishes, 1);
    }
}

TEST_F(PcmPlayer, RefusesWhatItCannotPlay)
{
    const Samples sound(4800, 1000);
    EXPECT_EQ(give(sound), -1);

    const std::array<int, 3> formats[] = {{1, 8, 16000}, {0, 16, 16000}, {3, 16, 16000},  {1, 16, 99},
                                          {1, 16, 0},    {1, 16, -8000}, {1, 16, INT_MAX}};
    for (const auto& [channels, bits, rate] : formats) {
        player->set_audio_player_parameter(channels, bits, rate);
        // Taken as three channels, the 4800 samples make 1600 for each, so the count stays within
        // the buffer for all these formats.
        EXPECT_EQ(give(sound, 3), -1) << channels << ' ' << bits << ' ' << rate;
    }

    player->set_audio_player_parameter(1, 16, 16000);
    EXPECT_EQ(player->set_audio_player_data(reinterpret_cast<const unsigned char*>(sound.data()), -1), -1);
    EXPECT_EQ(player->set_audio_player_data(nullptr, 1000), -1);
    EXPECT_THAT(mixChunks(10), Each(0));
}

TEST_F(PcmPlayer, EachDoublingOfTheMultiplierIsTenDecibels)
{
    // The rows build on each other. Negative and non-finite values leave the level as it was, and
    // so does 1, even after 0. Other values count from the original level, not the last one: 0.5
    // gives 316 right after silence. 16 is four doublings, a factor of 100, and is clipped at
    // 32767.
    const std::pair<float, int> multiplierAndLevel[] = {
        {1, 1000}, {2, 3162}, {-1, 3162}, {NAN, 3162}, {INFINITY, 3162},
        {1, 3162}, {0, 0},    {1, 0},     {0.5, 316},  {16, 32767},
    };
    player->set_audio_player_parameter(1, 16, 48000);
    for (const auto& [multiplier, level] : multiplierAndLevel) {
        player->set_volume_multiplier(multiplier);
        give(Samples(4800, 1000));
        EXPECT_NEAR(mixChunks(10).back(), level, 4) << multiplier;
    }
}

TEST_F(PcmPlayer, KeepsWhatCameFirstUpToItsLimitAndTellsOfEachOverflowOnce)
{
    constexpr int kLimitMs = 5000;
    const LogCapture log;
    const auto overflows = [&log] { return log.count("pcm player queue is full"); };
    player->setQueueLimitMs(kLimitMs);
    player->set_audio_player_parameter(1, 16, 48000);
    EXPECT_EQ(give(tone(1000, 48000, 4)), 0);
    EXPECT_EQ(overflows(), 0);
    // Only the first of these seconds fits after the 4 s. The other two are dropped, though the
    // call still returns 0, and logged once between them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(give(tone(2000, 48000, 1)), 0);
    EXPECT_EQ(player->queued_duration_ms(), kLimitMs);
    EXPECT_EQ(overflows(), 1);

    const Samples played = mixChunks(600);
    EXPECT_NEAR(audibleMs(played), kLimitMs, 5) << "less the resampler's delay";
    EXPECT_NEAR(amplitudeAt(std::span(played).first(3 * 48000), 1000, 48000), 10000, 100);
    // From 4.5 to 4.9 s, within the one second of the higher tone that was kept.
    EXPECT_NEAR(amplitudeAt(std::span(played).subspan(4500 * 48, 400 * 48), 2000, 48000), 10000, 100);

    // The queue has drained since, so this overflow is a new one and is logged again.
    give(tone(1000, 48000, 6));
    EXPECT_EQ(overflows(), 2);
}

TEST_F(PcmPlayer, MayBeDeletedFromItsOwnSignal)
{
    player->set_audio_player_parameter(1, 16, 48000);
    player->set_no_more_data();
    // Ownership is given up first, because deleteLater() will delete the player.
    const QPointer<AudioPlayer> watched = player.release();
    QObject::connect(watched, &AudioPlayer::playFileFinished, watched, &AudioPlayer::deleteLater);

    mixChunks(5);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(ZavAudioMixer::instance()->player_count(), 0);
}
