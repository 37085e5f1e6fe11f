/*
 * Logs through FFmpeg's own av_log, as a host would, and checks the text that reaches a
 * LogCapture. The fixture hands FFmpeg's log to the engine and sets the level before each test
 * body runs. Two of the tests sleep for just over a second between lines, because a kind of line
 * that has been logged comes due again only after that.
 */
#include "ZavFFmpeg.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using namespace std::chrono_literals;

/// As a host that logs through FFmpeg, after it has registered it through the engine.
class HostsFFmpegLog : public testing::Test {
protected:
    // The capture is a member, so it is already listening when this body registers the log.
    HostsFFmpegLog()
    {
        ZavFFmpeg::registerAll();
        av_log_set_level(AV_LOG_INFO);
    }

    const LogCapture log;
};

} // namespace

TEST_F(HostsFFmpegLog, ShowsEveryKindOfLineEachSecond)
{
    // Each of the seven formats comes once a round, and the rounds lie 1100 ms apart, so none is
    // held back: 5 x 3 errors make 15 and 2 x 3 warnings make 6.
    for (int second = 0; second < 3; ++second) {
        av_log(nullptr, AV_LOG_ERROR, "cannot open lesson %d\n", second);
        av_log(nullptr, AV_LOG_ERROR, "cannot write lesson %d\n", second);
        av_log(nullptr, AV_LOG_ERROR, "cannot read lesson %d\n", second);
        av_log(nullptr, AV_LOG_ERROR, "cannot find lesson %d\n", second);
        av_log(nullptr, AV_LOG_ERROR, "cannot close lesson %d\n", second);
        av_log(nullptr, AV_LOG_WARNING, "lesson %d is late\n", second);
        av_log(nullptr, AV_LOG_WARNING, "lesson %d is short\n", second);
        std::this_thread::sleep_for(1100ms);
    }
    EXPECT_EQ(log.count("[FFmpeg:?] cannot "), 15);
    EXPECT_EQ(log.count("[FFmpeg:?] lesson "), 6);
    EXPECT_FALSE(log.contains("like it)"));
}

TEST_F(HostsFFmpegLog, CountsOnlyTheSameKindAndNeverHidesAMoreSevereLine)
{
    const AVCodec* const decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    // Picture 0 is logged, and 1 to 4 are held back within the same second.
    for (int picture = 0; picture < 5; ++picture)
        av_log(context, AV_LOG_INFO, "picture %d is late\n", picture);
    av_log(context, AV_LOG_ERROR, "picture %d is broken\n", 5);
    std::this_thread::sleep_for(1100ms);
    // Stands for the held pictures 1 to 4 and for itself, hence "the last of 5". The error in
    // between is not part of that count.
    av_log(context, AV_LOG_INFO, "picture %d is late\n", 6);
    avcodec_free_context(&context);

    EXPECT_EQ(log.lines().filter("[FFmpeg:h264]").join('\n').toStdString(),
              "[FFmpeg:h264] picture 0 is late\n"
              "[FFmpeg:h264] picture 5 is broken\n"
              "[FFmpeg:h264] picture 6 is late (the last of 5 like it)");
}

TEST_F(HostsFFmpegLog, ShowsWhatAFormatIsMadeOf)
{
    AVFormatContext* output = nullptr;
    // Picks the muxer by name and opens no file, so lesson.flv need not exist.
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "flv", "lesson.flv"), 0);
    AVStream* const stream = avformat_new_stream(output, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_H264;
    av_dump_format(output, 0, "lesson.flv", 1);
    // Frees the stream as well, so it must not be used from here on.
    avformat_free_context(output);

    EXPECT_TRUE(log.contains("[FFmpeg:?] Output #0, flv, to 'lesson.flv':"));
    EXPECT_TRUE(log.contains("[FFmpeg:?] Stream #0:0"));
}
