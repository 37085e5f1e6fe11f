/*
 * Feeds encoded packets into a NetworkAudioReader and checks the samples it hands back, the packet
 * numbers it asks to have sent again and the lines it logs. The fixture sets up the decoder before
 * each test, passes packets in and takes sound out, while the reader's requests collect in a
 * vector. No player or sound device takes part, so each test decides when samples are read.
 */
#include "audio/engine/receive/NetworkAudioReader.h"

#include "support/AudioWire.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

constexpr int kRate = 48000;
constexpr size_t kFrameSamples = 960;

class NetworkAudioReaderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(reader.init_opus_audio_decode()); }

    void put(const WirePacket& packet) { reader.put_audio_packet(frameCounterOf(packet), packet); }

    Samples read(size_t samples)
    {
        // Filled with 1 rather than 0, so that samples the reader leaves alone cannot pass for
        // silence.
        Samples sound(samples, 1);
        reader.read_audio_data(sound);
        return sound;
    }

    std::vector<std::vector<unsigned>> requests;
    // The callback writes to `requests`, which is declared first so that it is built before the
    // reader and destroyed after it.
    NetworkAudioReader reader{[this](std::vector<unsigned>& numbers) { requests.push_back(numbers); }};
};

TEST_F(NetworkAudioReaderTest, RebuildsOneLostFrameAndConcealsALongerGap)
{
    // The pitch changes within frame 10, so concealment could not stand in for it.
    Samples sound = tone(300, kWireSampleRate, 0.175);
    const Samples higher = tone(700, kWireSampleRate, 0.425);
    sound.insert(sound.end(), higher.begin(), higher.end());
    for (const WirePacket& packet : encodeForWire(sound)) {
        const uint64_t counter = frameCounterOf(packet);
        if (counter != 10 && (counter < 20 || counter > 22))
            put(packet);
    }

    // One frame more than the sound fills (0.6 s / 20 ms = 30), to show that silence follows.
    const Samples heard = read(31 * kFrameSamples);
    // Counters begin at 1, so frame 10 is samples 8640 to 9599.
    const auto frame = [&](int counter) {
        return std::span(heard).subspan((counter - 1) * kFrameSamples, kFrameSamples);
    };
    EXPECT_GT(amplitudeAt(frame(10), 700, kRate), 2 * amplitudeAt(frame(10), 300, kRate));
    EXPECT_GT(amplitudeAt(frame(10), 700, kRate), 3000);
    EXPECT_GT(amplitudeAt(frame(20), 700, kRate), 3000);
    EXPECT_GT(amplitudeAt(frame(30), 700, kRate), 7000);
    EXPECT_EQ(rms(frame(31)), 0);

    // At every sixth frame, without the four numbers that are due next.
    EXPECT_THAT(requests, ElementsAre(ElementsAre(10, 20, 21, 22), ElementsAre(20, 21, 22), ElementsAre(22)));
}

TEST_F(NetworkAudioReaderTest, AsksForAFewIdsForEachPacketThatCame)
{
    // A packet far ahead in both numberings stays queued behind the speech, however long that goes on.
    const auto packets = encodeForWire(tone(440, kWireSampleRate, 10));
    reader.put_audio_packet(1U << 30, wirePacket(uint64_t{1} << 40, {}));

    size_t asked = 0;
    bool askedForTheLostOne = false;
    for (const WirePacket& packet : packets) {
        if (frameCounterOf(packet) != 100)
            put(packet);
        read(kFrameSamples);
        for (const auto& numbers : requests) {
            asked += numbers.size();
            askedForTheLostOne |= std::ranges::count(numbers, 100U) > 0;
        }
        requests.clear();
    }
    // 10 s make 500 packets, so the limit is 1000 numbers plus `kMaxMissingNumbers`, however wide
    // the gap before the far packet is.
    EXPECT_LE(asked, 2 * packets.size() + JitterQueue::kMaxMissingNumbers);
    EXPECT_TRUE(askedForTheLostOne);
}

TEST_F(NetworkAudioReaderTest, ReadsOfAnyLengthGiveTheSameSound)
{
    NetworkAudioReader other([](auto&) {});
    ASSERT_TRUE(other.init_opus_audio_decode());
    for (const WirePacket& packet : encodeForWire(tone(440, kWireSampleRate, 0.6))) {
        put(packet);
        other.put_audio_packet(frameCounterOf(packet), packet);
    }

    Samples pieced;
    // Together 11401 samples, less than the 28800 that were put in. The pieces end inside frames
    // as well as on their borders: 1 + 480 + 959 = 1440 is one and a half frames.
    for (const size_t length : {1, 480, 959, 0, 9000, 961}) {
        const Samples piece = read(length);
        pieced.insert(pieced.end(), piece.begin(), piece.end());
    }
    Samples whole(pieced.size());
    other.read_audio_data(whole);
    EXPECT_EQ(pieced, whole);
    EXPECT_GT(rms(whole), 5000);
}

TEST_F(NetworkAudioReaderTest, DropsMalformedPackets)
{
    const LogCapture log;
    reader.set_delay_ms(20);
    const auto packets = encodeForWire(tone(440, kWireSampleRate, 0.2));
    const size_t wholeSize = packets[3].size();

    for (const size_t size : {size_t{0}, size_t{8}, size_t{9}, wholeSize - 1, size_t{266}}) {
        WirePacket packet = packets[3];
        packet.resize(size);
        // Asks for storage no larger than the contents, so that a read past the packet's end would
        // leave its allocation.
        packet.shrink_to_fit();
        reader.put_audio_packet(1, packet);
        EXPECT_EQ(rms(read(kFrameSamples)), 0) << size;
    }
    EXPECT_EQ(log.count("The remote audio data length is overflow, throw it"), 1);

    // 265 bytes is the longest packet still taken, since 266 gave the overflow line above. The
    // padding after the frame does not keep it from being heard.
    WirePacket padded = packets[3];
    padded.resize(265);
    put(padded);
    EXPECT_GT(rms(read(kFrameSamples)), 0);
}

TEST_F(NetworkAudioReaderTest, LogsWhatAPeerCausesAtWillOnceASecondAtMost)
{
    const LogCapture log;
    reader.set_delay_ms(20);
    for (uint32_t number = 0; number < 5000; ++number)
        reader.put_audio_packet(number, WirePacket(300));

    // Each round plays a counter far ahead, and then sends the 50 packets that make the sender look
    // restarted.
    for (uint64_t round = 1; round <= 100; ++round) {
        reader.put_audio_packet(0, wirePacket(round * 10'000, {}));
        read(2 * kFrameSamples);
        for (int packet = 0; packet < 50; ++packet)
            reader.put_audio_packet(0, wirePacket(1, {}));
    }
    EXPECT_EQ(log.lines().filter("overflow").join('\n'),
              "The remote audio data length is overflow, throw it");
    // 10000 is the counter of the first round, so the other 99 rounds must have added no line.
    EXPECT_EQ(log.lines().filter("this case").join('\n'),
              "!!!!!!!!!!!!! this case should not be seen, 10000");
}

} // namespace
