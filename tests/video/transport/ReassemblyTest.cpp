/*
 * Checks how video frames are put back together from the wire: bytes are parsed into a VideoSlice,
 * and a VideoPacketAssembler gathers slices until the frame's payload is whole. The H.264 tests
 * cover splitting raw bytes into units, reading their ids and telling key frames apart. Malformed
 * input must yield an empty result or false.
 */
#include "support/Process.h"
#include "support/Slices.h"
#include "video/transport/H264.h"
#include "video/transport/VideoPacketAssembler.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using Result = VideoPacketAssembler::Result;

namespace {

// Only for bytes that must be well formed: value() throws on anything that doesn't parse, which
// fails the calling test.
VideoSlice parsed(const QByteArray& wire)
{
    return VideoSlice::parse(bytesOf(wire)).value();
}

} // namespace

TEST(VideoSlice, OnlyWellFormedBytesAreASlice)
{
    // Slice index 2 is the last of 3, and the slice size of 4 is exactly filled, so raising the
    // index or lowering the size by one makes the header invalid.
    const QByteArray sound = makeSlice({7, 3, 2, 4}, "abcd");
    const std::tuple<const char*, QByteArray, bool> cases[] = {
        {"sound", sound, true},
        {"with bytes to spare", sound + "xx", true},
        {"short of a header", sound.left(11), false},
        {"short of its payload", sound.chopped(1), false},
        {"without a payload", makeSlice({7, 3, 2, 4}, ""), false},
        {"longer than the slice size", makeSlice({7, 3, 2, 3}, "abcd"), false},
        {"beyond the frame", makeSlice({7, 3, 3, 4}, "abcd"), false},
    };
    for (const auto& [name, wire, wellFormed] : cases) {
        const auto slice = VideoSlice::parse(bytesOf(wire));
        ASSERT_EQ(slice.has_value(), wellFormed) << name;
        if (slice) {
            // Spare bytes are dropped, so the padded case also writes back as the 16 bytes of the
            // sound one.
            EXPECT_THAT(slice->toWire(), ElementsAreArray(bytesOf(sound))) << name;
        }
    }
}

TEST(H264, TheFirstPictureOrSequenceHeaderDecidesOnAKeyFrame)
{
    // The low five bits of the byte after a start code give the unit type: 67 is 7 and 65 is 5,
    // both key, while 41 is 1 and settles on false even with a 65 behind it. Types 6, 8 and 9 are
    // passed over. In the fourth case the next start code begins right where a type byte would
    // stand, so taking that zero as a header would miss the 65.
    const std::pair<const char*, bool> cases[] = {
        {"00000001 67 42", true},
        {"000001 06 0501ff 000001 68 ee 000001 65", true},
        {"000001 09 f0 000001 41 9a 000001 65", false},
        {"000001 00 0001 65", true},
        {"ff 0001 65", false},
        {"aa 000001", false},
        {"", false},
    };
    for (const auto& [hex, isKey] : cases)
        EXPECT_EQ(h264_is_key_frame(bytesOf(QByteArray::fromHex(hex))), isKey) << hex;
}

// A parameter set 68 4a starts with the bits 010 010, picture id 1 and then sequence id 1. In 41
// 99 c0 the bits 1, 00110 and 011 give 0, 5 and 2; the third value is the picture id, and it
// crosses a byte boundary.
TEST(H264, ReadsTheIdsAtTheStartOfAUnitThroughItsEmulationPrevention)
{
    struct Case {
        const char* hex;
        std::optional<h264::Ids> ids;
    };
    // 04 1f begins with 31 in Exp-Golomb, 04 21 with 32; 00 00 03 00 is a zero byte behind two.
    const Case cases[] = {
        {"000001 67 42c01e 8f", h264::Ids{.sequence = 0}},
        {"000001 67 42c01e 0000 03 0000 03 00 01 00", std::nullopt}, // Beyond 32 bits.
        {"000001 67 42c01e 041f", h264::Ids{.sequence = 32 - 1}},
        {"000001 67 42c01e 0421", std::nullopt}, // 32: no decoder takes it.
        {"000001 68 ce", h264::Ids{.sequence = 0, .picture = 0}},
        {"000001 68 4a", h264::Ids{.sequence = 1, .picture = 1}},
        {"000001 65 88 84", h264::Ids{.picture = 0}},
        {"000001 41 99 c0", h264::Ids{.picture = 2}},
        {"000001 65 88", std::nullopt}, // Cut short.
        {"000001 09 f0", std::nullopt},
    };
    for (const Case& test : cases) {
        const QByteArray bytes = QByteArray::fromHex(test.hex);
        const std::vector<h264::NalUnit> units = h264_nal_units(bytesOf(bytes));
        // Must stop the test here, since front() on an empty vector is undefined.
        ASSERT_EQ(units.size(), 1) << test.hex;
        const std::optional<h264::Ids> ids = h264::idsOf(units.front());
        ASSERT_EQ(ids.has_value(), test.ids.has_value()) << test.hex;
        if (ids) {
            EXPECT_EQ(ids->sequence, test.ids->sequence) << test.hex;
            EXPECT_EQ(ids->picture, test.ids->picture) << test.hex;
        }
    }
}

TEST(H264, SplitsAnAccessUnitAtEachStartCode)
{
    // A unit may end right after its start code, where another follows.
    const QByteArray accessUnit = QByteArray::fromHex("00000001 67 42 000001 000001 65 88 0000");
    const std::vector<h264::NalUnit> units = h264_nal_units(bytesOf(accessUnit));
    QStringList split;
    for (const h264::NalUnit& unit : units)
        split.append(QByteArray(reinterpret_cast<const char*>(unit.bytes.data()), unit.bytes.size()).toHex());
    // The extra leading zero of a four-byte start code belongs to no unit, but trailing zeros stay
    // until trimmed() removes them.
    EXPECT_THAT(split, ElementsAre("0000016742", "000001", "00000165880000"));
    EXPECT_FALSE(h264::idsOf(units[1]));
    EXPECT_EQ(units[2].trimmed().size(), 5);
}

TEST(VideoPacketAssembler, RebuildsAFrameAndNamesWhatIsMissingOnce)
{
    QByteArray unit = keyUnit(5);
    // Running numbers keep the slices different from each other, so a misplaced one shows in the
    // payload. Just over 5000 bytes make five slices of up to 1200.
    for (int number = 0; unit.size() < 5000; ++number)
        unit += QByteArray::number(number);
    const QList<QByteArray> slices = sliceFrame(9, 15, unit);

    // The frame's message ids run across the end of their range.
    VideoPacketAssembler frame(1, parsed(slices[3]));
    EXPECT_EQ(frame.addSlice(parsed(slices[1])), Result::Stored);
    EXPECT_EQ(frame.addSlice(parsed(slices[1])), Result::Duplicate);
    // Six slices instead of five, then a slice size of 1300, contradict what the first slice set
    // for the frame.
    EXPECT_EQ(frame.addSlice(parsed(makeSlice({9, 6, 5}, "x"))), Result::Misfit);
    EXPECT_EQ(frame.addSlice(parsed(makeSlice({9, 5, 4, 1300}, "x"))), Result::Misfit);

    std::vector<unsigned int> missing;
    EXPECT_EQ(frame.collectMissing(missing), 3);
    frame.markRetransAsked();
    EXPECT_EQ(frame.collectMissing(missing), 0);
    // Index 3 came with id 1, so index 0 has 1 - 3, which wraps to 0xFFFFFFFE; indexes 2 and 4
    // have 0 and 2.
    EXPECT_THAT(missing, ElementsAre(0xFFFFFFFE, 0, 2));

    // Slices that arrive after being asked for are told apart from the unasked ones above, repeats
    // included.
    for (const int index : {4, 0, 2}) {
        EXPECT_FALSE(frame.isComplete());
        EXPECT_EQ(frame.addSlice(parsed(slices[index])), Result::Aimed);
        EXPECT_EQ(frame.addSlice(parsed(slices[index])), Result::AimedDuplicate);
    }
    ASSERT_TRUE(frame.isComplete());
    EXPECT_EQ(frame.fps(), 15);
    EXPECT_THAT(frame.payload(), ElementsAreArray(bytesOf(unit)));
}

TEST(VideoPacketAssembler, HoldsOnlyWhatHasArrived)
{
    // Each claims the most that passes the cap, and brings a byte.
    constexpr int kFrames = 20;
    const double before = heapMebibytes();
    std::vector<VideoPacketAssembler> frames;
    frames.reserve(kFrames);
    for (uint32_t seq = 0; seq < kFrames; ++seq)
        frames.emplace_back(seq, parsed(makeSlice({seq, 6978, 6977, 1200}, "x")));

    // Each frame claims 6978 * 1200 bytes, about 8 MB, so reserving the claimed size would take
    // some 160 MiB for the twenty. Even one byte of bookkeeping per claimed slice would break the
    // 4096 limit below.
    EXPECT_LT(heapMebibytes() - before, 1.0);
    for (const VideoPacketAssembler& frame : frames)
        EXPECT_LT(frame.footprint(), 4096u);
}
