#include "recording/output/FFmpegLogCapture.h"

#include "core/FFmpeg.h"
#include "core/MediaProtocolCallbacks.h"
#include "recording/output/PushSecrets.h"

#include <QStringList>

#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/bprint.h>
}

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
    static auto* const capture = new Capture;
    return *capture;
}

const char* itemNameOf(void* context)
{
    const AVClass* const avClass = context ? *static_cast<const AVClass**>(context) : nullptr;
    return avClass && avClass->item_name ? avClass->item_name(context) : "?";
}

/// Not Qt's printf, which reads past the precision of a "%.4s": FFmpeg prints unterminated tags that way.
QString formatted(const char* format, va_list arguments)
{
    AVBPrint buffer;
    av_bprint_init(&buffer, 0, AV_BPRINT_SIZE_UNLIMITED);
    av_vbprintf(&buffer, format, arguments);
    QString text = QString::fromUtf8(buffer.str);
    av_bprint_finalize(&buffer, nullptr);
    return text;
}

void ffmpeg_log_callback(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR)
        return;

    const QString message = PushSecrets::redact(formatted(format, arguments).trimmed());
    const QString line = QString::asprintf("[FFmpeg:%s] ", itemNameOf(context)) + message;
    capture().add(line);
    qWarning("%s", qUtf8Printable(line));
}

} // namespace

void ffmpeg_log_capture_begin()
{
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
