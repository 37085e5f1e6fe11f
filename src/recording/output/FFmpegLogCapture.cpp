/*
 * Keeps FFmpeg's error lines in one list for the process, guarded by a mutex, and passes them to
 * Qt's log as well. The callback stays installed after the capture ends; from then on lines are
 * logged but not kept.
 */
#include "recording/output/FFmpegLogCapture.h"

#include "ZavFFmpeg.h"
#include "core/FFmpeg.h"
#include "core/FFmpegLog.h"
#include "core/MediaProtocolCallbacks.h"
#include "recording/output/PushSecrets.h"

#include <QStringList>

#include <mutex>
#include <utility>

namespace {

constexpr int kMaxLines = 1000;

struct Capture {
    std::mutex mutex;
    QStringList lines; ///< Oldest first.
    bool capturing = false;

    void restart(bool on)
    {
        const std::lock_guard lock(mutex);
        capturing = on;
        lines.clear();
    }

    void add(const QString& line)
    {
        const std::lock_guard lock(mutex);
        if (!capturing)
            return;
        lines.append(line);
        // The 1001st line pushes out the oldest, so the end of a long run of errors survives.
        if (lines.size() > kMaxLines)
            lines.removeFirst();
    }

    QStringList take()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

Capture& capture()
{
    // Never deleted, so that a thread that logs while the process exits still finds its mutex.
    static auto* const capture = new Capture;
    return *capture;
}

void ffmpeg_log_callback(void* context, int level, const char* format, va_list arguments)
{
    // FFmpeg's levels grow as severity falls: warnings and anything milder are dropped here.
    if (level > AV_LOG_ERROR)
        return;

    // Redacted before it is stored, because the stored lines go to the host.
    const QString line = FFmpegLog::line(context, PushSecrets::redact(FFmpegLog::message(format, arguments)));
    capture().add(line);
    FFmpegLog::write(context, level, format, line);
}

} // namespace

void ffmpeg_log_capture_begin()
{
    ZavFFmpeg::registerAll(); // Which installs a callback of its own the first time.
    capture().restart(true);
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(ffmpeg_log_callback);
}

void ffmpeg_log_capture_end()
{
    capture().restart(false);
}

void ffmpeg_log_capture_upload()
{
    if (const QStringList lines = capture().take(); !lines.isEmpty())
        MediaProtocolCallbacks::reportStatistics(false, "PushRecord", "AVRecorder",
                                                 lines.join('\n').toStdString());
}
