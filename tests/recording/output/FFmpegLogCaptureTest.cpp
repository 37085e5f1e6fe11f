#include "recording/output/FFmpegLogCapture.h"

#include "core/FFmpeg.h"
#include "recording/Classroom.h"
#include "recording/output/PushSecrets.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace {

/// Logs as the recorder's own parts of FFmpeg do: lines without a context are throttled, since a peer can
/// make FFmpeg write those too.
AVClass recordingClass()
{
    AVClass avClass{};
    avClass.class_name = "recording";
    avClass.item_name = av_default_item_name;
    avClass.version = LIBAVUTIL_VERSION_INT;
    return avClass;
}

const AVClass kRecordingClass = recordingClass();

struct {
    const AVClass* avClass = &kRecordingClass;
} recording;

} // namespace

TEST(FFmpegLogCapture, UploadsTheLatest1000ErrorsOnce)
{
    const Uploads uploads;
    const LogCapture log;
    ffmpeg_log_capture_begin();
    for (int i = 0; i <= 1000; ++i)
        av_log(&recording, AV_LOG_ERROR, " line %d\n", i);
    av_log(&recording, AV_LOG_WARNING, "a mere warning\n");
    ffmpeg_log_capture_upload();
    ffmpeg_log_capture_upload();

    ffmpeg_log_capture_end();
    av_log(&recording, AV_LOG_ERROR, "too late\n");
    ffmpeg_log_capture_upload();

    ASSERT_EQ(uploads.texts("PushRecord/AVRecorder").size(), 1);
    const QStringList lines = uploads.texts("PushRecord/AVRecorder").first().split('\n');
    EXPECT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), "[FFmpeg:recording] line 1");
    EXPECT_EQ(lines.last(), "[FFmpeg:recording] line 1000");
    EXPECT_TRUE(log.contains("[FFmpeg:recording] too late"));
    EXPECT_FALSE(log.contains("a mere warning"));
}

TEST(FFmpegLogCapture, ReadsNoMoreOfATagThanItsPrecision)
{
    const LogCapture log;
    const std::vector<char> tag{'m', 'o', 'o', 'v'};
    ffmpeg_log_capture_begin();
    av_log(&recording, AV_LOG_ERROR, "broken %.4s atom\n", tag.data());
    EXPECT_TRUE(log.contains("[FFmpeg:recording] broken moov atom"));
}

TEST(FFmpegLogCapture, ShowsNoUserPasswordKeyOrQueryValueOfAPushAndAllOfItsHost)
{
    const struct {
        const char* url;
        const char* message;
        const char* shown;
    } cases[] = {
        {"rtmp://ann:p.w@host:1935/app/k3y?sign=a+b&t=77",
         "open rtmp://ann:p.w@host:1935/app/k3y?sign=a+b&t=77",
         "open rtmp://***:***@host:1935/app/***?sign=***&t=***"},
        {"rtmp://host/app/k3y?sign=abc", "Server error: k3y is not published (abc)",
         "Server error: *** is not published (***)"},
        {"rtmp://host/live/live-k3y", "live-k3y is busy", "*** is busy"},
        {"rtmp://host?to=ann@school", "rtmp://host?to=ann@school", "rtmp://host?to=***"},
        {"host/app/k3y", "no protocol in host/app/k3y", "no protocol in host/app/***"},
        {"rtmp://host/app/e", "the earlier k3y", "the earlier k3y"},
        {"http://127.0.0.1:8080/x?listen=1", "Connection to tcp://127.0.0.1:8080 failed, 1 try",
         "Connection to tcp://127.0.0.1:8080 failed, *** try"},
        {"rtmp://10.0.0.7/live/7", "rtmp://10.0.0.7/live/7 took 7 s", "rtmp://10.0.0.7/live/*** took *** s"},
        {"rtmps://school.example:443/school/school?school=school", "school.example:443 refused school",
         "school.example:443 refused ***"},
        // Secrets that spell the host, or a part of it.
        {"rtmp://localhost:1/live/localhost-9f8e7d",
         "Could not open rtmp://localhost:1/live/localhost-9f8e7d",
         "Could not open rtmp://localhost:1/live/***"},
        {"rtmp://localhost:1/live/k?auth=localhost:1:s3cr3t",
         "rtmp://localhost:1/live/k?auth=localhost:1:s3cr3t", "rtmp://localhost:1/live/***?auth=***"},
        {"rtmp://127.0.0.1:1/nope/Kx3secret/", "Could not open rtmp://127.0.0.1:1/nope/Kx3secret/",
         "Could not open rtmp://127.0.0.1:1/nope/***/"},
    };

    ffmpeg_log_capture_begin();
    for (const auto& [url, message, shown] : cases) {
        const LogCapture log;
        const PushSecrets secrets(url);
        av_log(&recording, AV_LOG_ERROR, "%s\n", message);
        EXPECT_EQ(log.lines().join('\n').toStdString(), std::string("[FFmpeg:recording] ") + shown);
    }
}

TEST(FFmpegLogCapture, ShowsTheApplicationOfTheUrlThatAServerIsToldButNotItsUserOrQuery)
{
    ffmpeg_log_capture_begin();
    const LogCapture log;
    const PushSecrets secrets("rtmp://ann:p.w@host/live?token=t0k", PushSecrets::Path::EndsWithApplication);
    av_log(&recording, AV_LOG_ERROR, "%s\n", "tcUrl rtmp://ann:p.w@host/live?token=t0k, live stream");
    EXPECT_EQ(log.lines().join('\n').toStdString(),
              "[FFmpeg:recording] tcUrl rtmp://***:***@host/live?token=***, live stream");
}

TEST(FFmpegLogCapture, UploadsEveryLineThatNamesNoComponentButLogsAFew)
{
    constexpr int kLines = 100;
    const Uploads uploads;
    const LogCapture log;
    ffmpeg_log_capture_begin();
    for (int i = 0; i < kLines; ++i)
        av_log(nullptr, AV_LOG_ERROR, "delta scale %d is invalid\n", 200 + i);
    ffmpeg_log_capture_upload();

    ASSERT_EQ(uploads.texts("PushRecord/AVRecorder").size(), 1);
    EXPECT_EQ(uploads.texts("PushRecord/AVRecorder").first().split('\n').size(), kLines);
    // One a second at most, and the loop takes milliseconds.
    EXPECT_LE(log.lines().filter("delta scale").size(), 2);
}
