#include "recording/output/RecordingOutputs.h"

#include "recording/Classroom.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

// A lesson takes minutes to fill the socket's buffers, so these pictures are far larger than a lesson's.
TEST(RecordingOutputs, TheFileTakesEveryPacketWhileThePushIsBackedUp)
{
    RtmpServer server;
    const QTemporaryDir directory;
    const QString path = directory.filePath("lesson.flv");
    const LogCapture log;

    const ff::CodecParameters video(avcodec_parameters_alloc());
    video->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codec_id = AV_CODEC_ID_FLV1;
    video->width = video->height = 16;
    RecordingOutputs outputs({path, server.pushUrl("lesson"), server.applicationUrl()});
    ASSERT_TRUE(outputs.addStream(*video, {1, 15}));
    ASSERT_TRUE(outputs.open(false, [] { return true; }));

    const ff::Packet picture(av_packet_alloc());
    av_new_packet(picture.get(), 16'000);
    std::fill_n(picture->data, picture->size, 0);
    picture->flags = AV_PKT_FLAG_KEY;
    picture->pts = picture->dts = 0;
    const auto write = [&] {
        const WriteResults results = outputs.write(*picture);
        picture->pts = ++picture->dts;
        EXPECT_EQ(results.file, 0);
        return results.push;
    };
    // The push has a result once it has connected.
    ASSERT_TRUE(waitUntil([&] { return write().has_value(); }));
    server.freeze();
    ASSERT_TRUE(waitUntil([&] { return write().value() < 0; }, 120s));
    outputs.finish();

    EXPECT_TRUE(outputs.hasStalled()) << "the watchdog comes before the connection's own timeout";
    EXPECT_EQ(probe(path, "v", "packet=dts").size(), picture->dts);
    EXPECT_TRUE(waitUntil([&] { return log.contains("Could not write the trailer"); }));
}
