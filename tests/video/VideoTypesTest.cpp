/*
 * Checks who owns the FFmpeg data behind the video value types when they are copied, assigned to
 * themselves or emptied. The sources are built by hand, then changed or destroyed to show what a
 * copy still holds.
 */
#include "video/VideoCodecContext.h"
#include "video/VideoFrame.h"
#include "video/VideoPacket.h"

#include <gmock/gmock.h>

TEST(VideoPacket, KeepsItsPayloadPastItsSourceAndThroughSelfAssignment)
{
    VideoPacket kept;
    {
        std::array<uint8_t, 3> borrowed{1, 2, 3};
        const ff::Packet source(av_packet_alloc());
        // The packet has no reference-counted buffer, just a pointer to the array, so keeping the
        // payload takes a copy of the bytes.
        source->data = borrowed.data();
        source->size = borrowed.size();
        source->flags = AV_PKT_FLAG_KEY;
        kept = VideoPacket(*source, 15);
        // A packet that still pointed at the array would now show zeros.
        borrowed.fill(0);
    }
    const VideoPacket& itself = kept;
    kept = itself;

    EXPECT_THAT(std::vector(kept.packet()->data, kept.packet()->data + kept.packet()->size),
                testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(kept.fps(), 15);
    EXPECT_EQ(kept.flags(), AV_PKT_FLAG_KEY);

    kept = VideoPacket();
    EXPECT_EQ(kept.packet()->size, 0);
}

TEST(VideoFrame, HoldsOneReferenceUntilItIsReassigned)
{
    const ff::Frame source(av_frame_alloc());
    source->format = AV_PIX_FMT_GRAY8;
    source->width = source->height = 16;
    ASSERT_EQ(av_frame_get_buffer(source.get(), 0), 0);

    VideoFrame kept(source.get());
    const VideoFrame& itself = kept;
    kept = itself;
    EXPECT_EQ(kept.frame()->data[0], source->data[0]);
    // One reference is the source's and one is `kept`'s: self-assignment has neither added a third
    // nor dropped its own.
    EXPECT_EQ(av_buffer_get_ref_count(source->buf[0]), 2);

    kept = VideoFrame(nullptr);
    EXPECT_EQ(kept.frame(), nullptr);
    EXPECT_EQ(av_buffer_get_ref_count(source->buf[0]), 1);
}

TEST(VideoCodecContext, ACopyOwnsItsParameters)
{
    const ff::CodecContext context(avcodec_alloc_context3(nullptr));
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->width = 640;
    auto original = std::make_unique<VideoEncodeCodecContext>(context.get(), 0);
    const VideoEncodeCodecContext copy(*original);
    // Parameters shared with the original would be gone by the next line.
    original.reset();
    EXPECT_EQ(copy.codecpar()->width, 640);

    const VideoEncodeCodecContext empty;
    EXPECT_EQ(empty.codecpar(), nullptr);
    // Copying an empty context is not neutral: the original has null parameters, the copy has
    // allocated ones.
    EXPECT_NE(VideoEncodeCodecContext(empty).codecpar(), nullptr);
}
